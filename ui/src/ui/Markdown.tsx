import type { MouseEvent, ReactNode } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";

/** Addresses a click may hand to the system's opener; any other link shows only its text. */
const OPENABLE = /^(https?:|mailto:)/i;

export function is_openable(href: string | undefined): href is string {
  return href !== undefined && OPENABLE.test(href.trim());
}

/**
 * Markdown written by people or agents: tables and task lists, no raw HTML (it is dropped),
 * nothing fetched for images (their text stands in), and links that open only through
 * `open_link` on a click, and only for web and mail addresses.
 */
export function Markdown({ text, open_link, className }: { text: string; open_link: (href: string) => void; className?: string }) {
  const components: Components = {
    a: ({ href, children }) => <Link href={href} open_link={open_link}>{children}</Link>,
    img: ({ alt }) => <span className="md-image">{alt}</span>,
  };
  return (
    <div className={className}>
      <ReactMarkdown remarkPlugins={[remarkGfm]} skipHtml components={components}>
        {text}
      </ReactMarkdown>
    </div>
  );
}

function Link({ href, open_link, children }: { href: string | undefined; open_link: (href: string) => void; children: ReactNode }) {
  if (!is_openable(href)) return <span className="md-link">{children}</span>;
  const open = (event: MouseEvent) => {
    event.preventDefault();
    open_link(href.trim());
  };
  return (
    <a href={href} onClick={open} rel="noreferrer">
      {children}
    </a>
  );
}
