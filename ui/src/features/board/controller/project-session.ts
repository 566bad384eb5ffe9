import type { Board } from "../../../store/board-types";
import type { Project } from "../../../store/projects";

/**
 * One opened project: its board as the window holds it, always the latest version written,
 * and what runs for it while it stays open (the followers of its logs). Made when the
 * project opens and disposed when another one opens; a handler of a disposed session
 * applies nothing.
 */
export class ProjectSession {
  /** Set once the opening has caught up with the logs: card logs are read live only then. */
  opened = false;
  private disposed_ = false;
  private readonly stops = new Set<() => void>();

  constructor(
    public project: Project,
    public board: Board,
  ) {}

  get id(): string {
    return this.project.id;
  }

  get disposed(): boolean {
    return this.disposed_;
  }

  /** Remembers how to stop something that runs for this project; answers how to stop it early. */
  own(stop: () => void): () => void {
    if (this.disposed_) {
      stop();
      return () => undefined;
    }
    this.stops.add(stop);
    return () => {
      if (this.stops.delete(stop)) stop();
    };
  }

  dispose(): void {
    this.disposed_ = true;
    for (const stop of this.stops) stop();
    this.stops.clear();
  }
}
