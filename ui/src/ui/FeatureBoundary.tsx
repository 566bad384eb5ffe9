import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  /** What the part is, as the failure names it: "The board", "The assistant". */
  name: string;
  /** What the part shows (a project, a card): when it changes, a failed part is drawn again. */
  shows?: string;
  children: ReactNode;
}

interface State {
  failure?: string;
}

/**
 * One part of a window drawn on its own: when it throws while drawing, it is replaced by a line
 * that says what failed and offers to draw it again, and the rest of the window stays as it was.
 */
export class FeatureBoundary extends Component<Props, State> {
  state: State = {};

  static getDerivedStateFromError(error: unknown): State {
    return { failure: error instanceof Error ? error.message : String(error) };
  }

  componentDidUpdate(previous: Props): void {
    if (previous.shows !== this.props.shows && this.state.failure !== undefined) this.setState({ failure: undefined });
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`${this.props.name} could not be drawn`, error, info.componentStack);
  }

  render() {
    const { failure } = this.state;
    if (failure === undefined) return this.props.children;
    return (
      <div className="feature-failed" role="alert">
        <span className="feature-failed-text">
          {this.props.name} could not be drawn: {failure}
        </span>
        <button type="button" onClick={() => this.setState({ failure: undefined })}>
          Try again
        </button>
      </div>
    );
  }
}
