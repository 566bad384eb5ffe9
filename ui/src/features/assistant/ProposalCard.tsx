import { AlertTriangle, Ban, Check } from "lucide-react";
import type { AppliedProposal, RefusedProposal, WrittenAnswer } from "./assistant-controller";
import type { Description } from "./describe";
import { confirm_words } from "./proposal-rules";
import type { Proposal } from "./proposal";
import { ResultText } from "../../ui/ResultText";

export interface OpenCardProps {
  proposal: Proposal;
  description: Description;
  auto: boolean;
  /** Yes was pressed (or a refusal sent): Yes no longer presses. */
  answered: boolean;
  /** A confirmation from outside put it back to the person. */
  confirmed_outside: boolean;
  yes(): void;
  no(): void;
}

function Body({ description }: { description: Description }) {
  return (
    <div className="confirm-body">
      <div className="confirm-what">{description.what}</div>
      {description.consequence && <div className="confirm-consequence">{description.consequence}</div>}
    </div>
  );
}

/** The confirmation card of an open proposal. */
export function OpenProposalCard({ proposal, description, auto, answered, confirmed_outside, yes, no }: OpenCardProps) {
  const words = confirm_words(proposal, auto);
  return (
    <div className="confirm">
      <div className="confirm-head">
        <AlertTriangle className="warn" size={14} />
        <span className="confirm-title">
          Allow <code>{proposal.tool}</code>?
        </span>
        <span className="confirm-who">Varnok · {words.reason}</span>
      </div>
      {confirmed_outside && <div className="confirm-outside">Confirmed from outside the app. Varnok asks you before it applies this.</div>}
      <Body description={description} />
      <div className="confirm-actions">
        <button type="button" className="yes" disabled={answered} onClick={yes}>
          Yes
        </button>
        <button type="button" className="no" onClick={no}>
          No, tell it what to do
        </button>
        <span className="confirm-note">{words.note}</span>
      </div>
    </div>
  );
}

/** A proposal applied without asking. */
export function AppliedProposalCard({ applied }: { applied: AppliedProposal }) {
  return (
    <div className="confirm applied">
      <div className="confirm-head">
        <Check className="ok" size={14} />
        <span className="confirm-title">
          Applied <code>{applied.tool}</code>.
        </span>
        <span className="confirm-who">Varnok · {applied.auto ? "auto mode" : "you asked for it"}</span>
      </div>
      <Body description={applied} />
    </div>
  );
}

/** A proposal refused as it was read: its tool would not have filed these arguments. */
export function RefusedProposalCard({ refused }: { refused: RefusedProposal }) {
  return (
    <div className="confirm refused">
      <div className="confirm-head">
        <Ban className="warn" size={14} />
        <span className="confirm-title">
          Refused <code>{refused.tool}</code>.
        </span>
        <span className="confirm-who">Varnok · not what the tool files</span>
      </div>
      <div className="confirm-body">
        <div className="confirm-what">{refused.reason}</div>
      </div>
    </div>
  );
}

/** What became of an answered proposal, as its answer line says: a Yes that changed nothing gives why. */
function answered_text(answer: WrittenAnswer | undefined): string {
  if (!answer) return "⎿ Answered.";
  if (answer.ok) return "⎿ Allowed.";
  return answer.note ? `⎿ ${answer.note}` : "⎿ Not allowed.";
}

/** A proposal answered already: what became of it. */
export function AnsweredLine({ answer }: { answer: WrittenAnswer | undefined }) {
  return (
    <div className="transcript-line result">
      <ResultText text={answered_text(answer)} />
    </div>
  );
}
