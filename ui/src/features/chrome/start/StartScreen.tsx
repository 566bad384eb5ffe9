import { useEffect, useRef, useState } from "react";
import { error_text, failure_text } from "../../../bridge/transport";
import { folder_drop } from "../../../ui/folder-drop";
import { check_repo, init_error_text, init_repo, type RepoCheck } from "../../settings";
import type { AppController } from "../app-controller";
import { REPO_CHECK_PAUSE_MS } from "../limits";
import { repo_record, start_first_project } from "./first-project";
import "./start.css";

/** A check that raised shows its error as the problem. */
const checked = (folder: string): Promise<RepoCheck> => check_repo(folder).catch((error) => ({ ok: false, problem: error_text(error) }));

/**
 * What the window shows while no project exists: a field for a repository, checked as the
 * person types, and the button that makes it the first project.
 */
export function StartScreen({ app }: { app: AppController }) {
  const [text, setText] = useState("");
  // A result belongs to the text it was checked for: while a newer text waits for its check, none is shown.
  const [checked_result, setCheckedResult] = useState<{ text: string; check: RepoCheck } | undefined>(undefined);
  const [starting, setStarting] = useState(false);
  const current_text = useRef(text);
  // A second click while the first project is being made must not make another.
  const in_flight = useRef(false);
  const type = (value: string) => {
    current_text.current = value;
    setText(value);
  };
  const result = checked_result?.text === text ? checked_result.check : undefined;
  const set_result = (folder: string, check: RepoCheck) => {
    if (current_text.current === folder) setCheckedResult({ text: folder, check });
  };

  useEffect(() => {
    if (text.trim() === "") return;
    const timer = setTimeout(() => {
      void checked(text).then((answer) => set_result(text, answer));
    }, REPO_CHECK_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  const initialise = async () => {
    const folder = text;
    try {
      await init_repo(folder);
    } catch (error) {
      // The button stays for another try once the cause is mended (git's identity set, say).
      const now = await checked(folder);
      set_result(folder, now.ok ? now : { ok: false, problem: init_error_text(error), fix: now.fix });
      return;
    }
    set_result(folder, await checked(folder));
  };

  const use_repo = async () => {
    const folder = current_text.current;
    if (in_flight.current || !result?.ok || checked_result?.text !== folder) return;
    in_flight.current = true;
    setStarting(true);
    try {
      await start_first_project(app, repo_record(result));
    } catch (error) {
      set_result(folder, { ok: false, problem: `Could not create the project: ${failure_text(error)}` });
    } finally {
      in_flight.current = false;
      setStarting(false);
    }
  };

  return (
    <main className="start">
      <h1>Varnok</h1>
      <p className="empty">Start your first project by picking a repository.</p>
      <label>
        Repository
        <input
          value={text}
          placeholder="~/code/some-repo"
          spellCheck={false}
          onChange={(event) => type(event.target.value)}
          {...folder_drop(type)}
        />
      </label>
      <RepoLine result={result} initialise={() => void initialise()} />
      <button className="use" disabled={!result?.ok || starting} onClick={() => void use_repo()}>
        Use this repo
      </button>
    </main>
  );
}

function RepoLine({ result, initialise }: { result: RepoCheck | undefined; initialise: () => void }) {
  if (!result) return null;
  if (result.ok) {
    return (
      <p className="repo ok">
        {result.repo} · branches from <b>{result.base}</b>
      </p>
    );
  }
  return (
    <p className="repo problem">
      <span>{result.problem}</span>
      {result.fix !== undefined && (
        <>
          <code>{result.fix}</code>
          <button className="init" onClick={initialise}>
            Initialise it
          </button>
        </>
      )}
    </p>
  );
}
