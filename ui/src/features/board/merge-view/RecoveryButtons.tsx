import type { RecoveryButton, RecoveryKind } from "./merge-elements";

/** The ways out of a stuck merge, push or clean-up; pressing one does not select the card. */
export function RecoveryButtons({ buttons, press }: { buttons: readonly RecoveryButton[]; press: (kind: RecoveryKind) => void }) {
  if (buttons.length === 0) return null;
  return (
    <div className="recovery">
      {buttons.map((button) => (
        <button
          key={button.kind}
          className={`recovery-${button.kind}`}
          disabled={button.disabled}
          title={button.title}
          onClick={(event) => {
            event.stopPropagation();
            press(button.kind);
          }}
        >
          {button.label}
        </button>
      ))}
    </div>
  );
}
