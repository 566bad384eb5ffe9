import { TriangleAlert } from "lucide-react";
import { useState } from "react";
import type { Problem } from "../prerequisites";
import { FixRow } from "./FixRow";

interface Props {
  problems: readonly Problem[];
  /** Checks again, the backend adopting the user's environment first; settles when the check has ended. */
  check: () => Promise<void>;
}

/** What the machine lacks for running agents, every problem with its fixes, and "Check again". */
export function PrerequisitesNotice({ problems, check }: Props) {
  const [checking, set_checking] = useState(false);
  if (problems.length === 0) return null;
  const check_again = () => {
    set_checking(true);
    check()
      .catch(() => undefined)
      .finally(() => set_checking(false));
  };
  return (
    <section className="notice blocking">
      <TriangleAlert size={16} className="notice-icon" />
      <div className="notice-body">
        {problems.map((problem, i) => (
          <div className="problem" key={i}>
            <p>
              {problem.lead !== undefined && (
                <>
                  <strong>{problem.lead}</strong>{" "}
                </>
              )}
              {problem.sentence}
            </p>
            {(problem.fixes ?? []).map((fix, at) => (
              <FixRow fix={fix} key={at} />
            ))}
          </div>
        ))}
        <button type="button" className="recheck" disabled={checking} onClick={check_again}>
          {checking ? "Checking" : "Check again"}
        </button>
      </div>
    </section>
  );
}
