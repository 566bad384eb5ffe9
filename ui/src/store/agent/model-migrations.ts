import { is_object } from "../json";

/** A model Codex offers to replace, and the newer model it offers instead. */
export interface ModelMigration {
  from: string;
  to: string;
}

function parse_catalog(catalog: string): unknown {
  try {
    return JSON.parse(catalog);
  } catch {
    return undefined;
  }
}

/**
 * The replacements named in Codex's model list (the text of the backend command `codex_models`):
 * each entry whose "upgrade" names a model. One per model, the first listed winning; a list
 * Codex could not give, or that is not JSON, names none.
 */
export function model_migrations(catalog: string | null): ModelMigration[] {
  const parsed = catalog ? parse_catalog(catalog) : undefined;
  const models: unknown[] = is_object(parsed) && Array.isArray(parsed.models) ? parsed.models : [];
  const found = new Map<string, string>();
  for (const model of models) {
    if (!is_object(model) || typeof model.slug !== "string" || found.has(model.slug)) continue;
    const upgrade = model.upgrade;
    if (is_object(upgrade) && typeof upgrade.model === "string") found.set(model.slug, upgrade.model);
  }
  return [...found].map(([from, to]) => ({ from, to }));
}
