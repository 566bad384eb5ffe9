import { useMemo, type MouseEvent, type ReactNode } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { CardBadge } from "./CardBadge";
import { CARD_ATTRIBUTE, card_mention_plugin } from "./card-mention-plugin";
import type { CardNames } from "./card-mentions";

/** Addresses a click may hand to the system's opener; any other link shows only its text. */
const OPENABLE = /^(https?:|mailto:)/i;

export function is_openable(href: string | undefined): href is string {
  return href !== undefined && OPENABLE.test(href.trim());
}

export interface MarkdownViewProps {
  text: string;
  open_link: (href: string) => void;
  className?: string;
  /** The cards whose ids and exact quoted titles are drawn as their badges. */
  cards?: CardNames;
  /** Opens a card whose badge was pressed. */
  open_card?: (card: string) => void;
}

const NO_CARDS: CardNames = new Map();

/**
 * Markdown written by people or agents: tables and task lists, no raw HTML (it is dropped),
 * nothing fetched for images (their text stands in), and links that open only through
 * `open_link` on a click, and only for web and mail addresses. Given cards, the ones the
 * text names become badges that open them.
 */
export function MarkdownView({ text, open_link, className, cards = NO_CARDS, open_card }: MarkdownViewProps) {
  const plugins = useMemo(() => [remarkGfm, card_mention_plugin(cards)], [cards]);
  const components: Components = {
    a: ({ href, children }) => <Link href={href} open_link={open_link}>{children}</Link>,
    img: ({ alt }) => <span className="md-image">{alt}</span>,
    span: ({ node: _node, children, ...props }) => {
      const card = (props as Record<string, unknown>)[CARD_ATTRIBUTE];
      if (typeof card !== "string") return <span {...props}>{children}</span>;
      const named = cards.get(card);
      const text = typeof children === "string" ? children : card;
      return <CardBadge text={text} title={named && `${named.title} · ${named.column}`} disabled={!open_card} open={() => open_card?.(card)} />;
    },
  };
  return (
    <div className={className}>
      <ReactMarkdown remarkPlugins={plugins} skipHtml components={components}>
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
