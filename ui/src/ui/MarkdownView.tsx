import { memo, useEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent, type ReactNode } from "react";
import ReactMarkdown, { type Components, type Options } from "react-markdown";
import remarkGfm from "remark-gfm";
import { CardBadge } from "./CardBadge";
import { CARD_ATTRIBUTE, card_mention_plugin } from "./card-mention-plugin";
import type { CardNames } from "./card-mentions";
import { markdown_parts } from "./markdown-parts";

/**
 * The most characters of Markdown drawn in one go: its parse and layout take about a frame (more
 * for text thick with emphasis, which costs the parser most), where a megabyte took the page most
 * of a minute. A long text is drawn a part at a time, so no text holds the page for much more than
 * a frame. Measured: `bench/ui/markdown-bench.ts`.
 */
export const MARKDOWN_PART = 1024;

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
 * text names become badges that open them. A long text shows its first part and "Show all",
 * which draws the rest a part per frame.
 */
export function MarkdownView({ text, open_link, className, cards = NO_CARDS, open_card }: MarkdownViewProps) {
  const plugins = useMemo(() => [remarkGfm, card_mention_plugin(cards)], [cards]);
  const components = useMemo((): Components => ({
    a: ({ href, children }) => <Link href={href} open_link={open_link}>{children}</Link>,
    img: ({ alt }) => <span className="md-image">{alt}</span>,
    span: ({ node: _node, children, ...props }) => {
      const card = (props as Record<string, unknown>)[CARD_ATTRIBUTE];
      if (typeof card !== "string") return <span {...props}>{children}</span>;
      const named = cards.get(card);
      const text = typeof children === "string" ? children : card;
      return <CardBadge text={text} title={named && `${named.title} · ${named.column}`} disabled={!open_card} open={() => open_card?.(card)} />;
    },
  }), [open_link, cards, open_card]);
  const parts = useMemo(() => markdown_parts(text, MARKDOWN_PART), [text]);
  const [showing_all, set_showing_all] = useState(false);
  const [drawn, set_drawn] = useState(1);
  useEffect(() => {
    if (!showing_all || drawn >= parts.length) return;
    const frame = requestAnimationFrame(() => set_drawn((count) => count + 1));
    return () => cancelAnimationFrame(frame);
  }, [showing_all, drawn, parts.length]);
  return (
    <div className={className}>
      {parts.length === 1 ? (
        <MarkdownPart text={parts[0]} plugins={plugins} components={components} />
      ) : (
        Array.from({ length: Math.ceil(drawn / PARTS_PER_GROUP) }, (_, group) => (
          <PartGroup
            key={group}
            parts={parts}
            from={group * PARTS_PER_GROUP}
            until={Math.min((group + 1) * PARTS_PER_GROUP, drawn)}
            plugins={plugins}
            components={components}
          />
        ))
      )}
      {!showing_all && parts.length > 1 && (
        <button type="button" className="markdown-show-all" onClick={() => set_showing_all(true)}>
          Show all
        </button>
      )}
    </div>
  );
}

/**
 * The parts of a long text are drawn in groups. A whole group, once drawn, is measured, and from
 * then on, while out of view, it is neither laid out, painted nor hit-tested, and stands in at the
 * height it was drawn at. A megabyte drawn whole made every frame (a pointer move, the next part)
 * cost tens of milliseconds; guessed heights would move where a scroll to a later part lands; and
 * in groups the engine looks at a few dozen boxes a frame, not one per part.
 */
const PARTS_PER_GROUP = 32;

interface PartGroupProps {
  parts: string[];
  /** The group's first part. */
  from: number;
  /** The part after the group's last one drawn so far: a group whose parts are all drawn is not drawn again as later ones come in. */
  until: number;
  plugins: Options["remarkPlugins"];
  components: Components;
}

const PartGroup = memo(function PartGroup({ parts, from, until, plugins, components }: PartGroupProps) {
  const whole = until === Math.min(from + PARTS_PER_GROUP, parts.length);
  const box = useRef<HTMLDivElement>(null);
  const [height, set_height] = useState<number>();
  useEffect(() => {
    const group = box.current;
    if (!group || !whole || height !== undefined) return;
    const observer = new ResizeObserver(() => set_height(group.getBoundingClientRect().height));
    observer.observe(group);
    return () => observer.disconnect();
  }, [whole, height]);
  const kept: CSSProperties | undefined = height === undefined ? undefined : { contentVisibility: "auto", containIntrinsicHeight: `auto ${height}px` };
  return (
    <div ref={box} className="markdown-group" style={kept}>
      {parts.slice(from, until).map((part, i) => (
        <MarkdownPart key={i} text={part} plugins={plugins} components={components} />
      ))}
    </div>
  );
});

/** One part, drawn again only when its own text or the renderer's settings change. */
const MarkdownPart = memo(function MarkdownPart({ text, plugins, components }: { text: string; plugins: Options["remarkPlugins"]; components: Components }) {
  return (
    <ReactMarkdown remarkPlugins={plugins} skipHtml components={components}>
      {text}
    </ReactMarkdown>
  );
});

function Link({ href, open_link, children }: { href: string | undefined; open_link: (href: string) => void; children: ReactNode }) {
  if (!is_openable(href)) return <span className="md-link">{children}</span>;
  const open = (event: MouseEvent) => {
    event.preventDefault();
    open_link(href.trim());
  };
  // The page has no status bar: the address shows on hover, so text naming another one cannot pass for it.
  return (
    <a href={href} title={href.trim()} onClick={open} rel="noreferrer">
      {children}
    </a>
  );
}
