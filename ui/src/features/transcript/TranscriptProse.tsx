import type { MouseEvent, ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { open_url } from "../../bridge/opener";

/** Addresses a click hands to the system's browser or mail program. */
const OPENABLE = /^(https?:|mailto:)/i;

function Link({ href, children }: { href?: string; children?: ReactNode }) {
  if (!href || !OPENABLE.test(href)) return <span>{children}</span>;
  const open = (event: MouseEvent) => {
    event.preventDefault();
    open_url(href).catch(() => undefined);
  };
  return (
    <a href={href} onClick={open}>
      {children}
    </a>
  );
}

// Pages fetch nothing from the network, so an image shows as its description.
const components: Components = {
  a: ({ href, children }) => <Link href={href}>{children}</Link>,
  img: ({ alt }) => <span>{alt}</span>,
};

/** The agent's prose: Markdown with tables and task lists; raw HTML stays text. */
export function TranscriptProse({ text }: { text: string }) {
  return (
    <div className="transcript-prose">
      <Markdown remarkPlugins={[remarkGfm]} components={components}>
        {text}
      </Markdown>
    </div>
  );
}
