/** Syntax tokens for the review pane: the language a path is drawn in, and only the grammars the pane names. */

import { refractor } from "refractor/core";
import bash from "refractor/bash";
import css from "refractor/css";
import go from "refractor/go";
import javascript from "refractor/javascript";
import json from "refractor/json";
import jsx from "refractor/jsx";
import markdown from "refractor/markdown";
import markup from "refractor/markup";
import python from "refractor/python";
import rust from "refractor/rust";
import sql from "refractor/sql";
import toml from "refractor/toml";
import tsx from "refractor/tsx";
import typescript from "refractor/typescript";
import yaml from "refractor/yaml";
import { tokenize, type HunkTokens } from "react-diff-view";
import type { DiffHunk } from "./diff-records";
import { MOST_HIGHLIGHTED_LINES } from "./limits";

for (const grammar of [bash, css, go, javascript, json, jsx, markdown, markup, python, rust, sql, toml, tsx, typescript, yaml]) {
  refractor.register(grammar);
}

const LANGUAGES: Record<string, string> = {
  bash: "bash", sh: "bash", zsh: "bash",
  cjs: "javascript", js: "javascript", mjs: "javascript",
  cts: "typescript", mts: "typescript", ts: "typescript",
  css: "css",
  go: "go",
  htm: "markup", html: "markup", svg: "markup", xml: "markup",
  json: "json",
  jsx: "jsx",
  markdown: "markdown", md: "markdown",
  py: "python",
  rs: "rust",
  sql: "sql",
  toml: "toml",
  tsx: "tsx",
  yaml: "yaml", yml: "yaml",
};

/** The language of the file's extension (after a last "." that does not start the name), or none. */
export function language_for_path(path: string): string | undefined {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return undefined;
  return Object.hasOwn(LANGUAGES, name.slice(dot + 1).toLowerCase()) ? LANGUAGES[name.slice(dot + 1).toLowerCase()] : undefined;
}

/** Tokens for a diff file's hunks; none without a language or above the line limit. */
export function hunk_tokens(path: string, hunks: DiffHunk[]): HunkTokens | undefined {
  const language = language_for_path(path);
  if (!language) return undefined;
  const lines = hunks.reduce((sum, hunk) => sum + hunk.changes.length, 0);
  if (lines > MOST_HIGHLIGHTED_LINES) return undefined;
  try {
    return tokenize(hunks, { highlight: true, refractor, language });
  } catch {
    return undefined;
  }
}

/** A highlighted node: a text, or an element with its class names and children. */
export type Token = { type: "text"; value: string } | { type: "element"; className: string[]; children: Token[] };

/** A file's whole text highlighted once and cut into its lines' tokens; none without a language. */
export function file_line_tokens(path: string, lines: string[]): Token[][] | undefined {
  const language = language_for_path(path);
  if (!language) return undefined;
  try {
    const tree = refractor.highlight(lines.join("\n"), language);
    return cut_into_lines(tree.children as unknown as HastNode[], lines.length);
  } catch {
    return undefined;
  }
}

interface HastNode {
  type: string;
  value?: string;
  properties?: { className?: string[] };
  children?: HastNode[];
}

function cut_into_lines(nodes: HastNode[], count: number): Token[][] {
  const lines: Token[][] = [[]];
  const walk = (node: HastNode, wrap: (token: Token) => Token) => {
    if (node.type === "text") {
      const pieces = (node.value ?? "").split("\n");
      pieces.forEach((piece, i) => {
        if (i > 0) lines.push([]);
        if (piece !== "") lines[lines.length - 1].push(wrap({ type: "text", value: piece }));
      });
      return;
    }
    const className = node.properties?.className ?? [];
    for (const child of node.children ?? []) walk(child, (token) => wrap({ type: "element", className, children: [token] }));
  };
  for (const node of nodes) walk(node, (token) => token);
  while (lines.length < count) lines.push([]);
  return lines;
}
