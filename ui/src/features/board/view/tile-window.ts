/**
 * Which of a column's tiles are mounted: those within a band around the screen, and a few that
 * must stay (the selected, the focused, the dragged, those with cables). The others stand as
 * spacers of the heights they were last drawn at, so the column keeps its length and every tile
 * its place. All positions are in a column list's own coordinates.
 */

/** A stretch of the strip's content, top to bottom, in pixels. */
export interface Band {
  top: number;
  bottom: number;
}

/** One piece of a column's list: a run of mounted tiles [from, to), or a spacer standing for tiles not mounted. */
export type TileRun = { from: number; to: number } | { space: number };

/** Each tile's top in its list: the tiles above it and the gaps between them. */
export function tile_tops(heights: readonly number[], gap: number): number[] {
  const tops: number[] = [];
  let top = 0;
  for (const height of heights) {
    tops.push(top);
    top += height + gap;
  }
  return tops;
}

/**
 * The list's pieces: every tile that reaches into the band or is kept is mounted, the rest are
 * spacers. A spacer of k tiles is their heights and the k − 1 gaps between them: the list's own
 * gap after it makes up the last, so every tile below stays where it would be.
 */
export function tile_runs(heights: readonly number[], gap: number, band: Band, kept: ReadonlySet<number>): TileRun[] {
  const tops = tile_tops(heights, gap);
  const mounted = (index: number) => kept.has(index) || (tops[index] + heights[index] > band.top && tops[index] < band.bottom);
  const runs: TileRun[] = [];
  let index = 0;
  while (index < heights.length) {
    const from = index;
    const on = mounted(index);
    while (index < heights.length && mounted(index) === on) index++;
    if (on) runs.push({ from, to: index });
    else runs.push({ space: tops[index - 1] + heights[index - 1] - tops[from] });
  }
  return runs;
}

export function same_runs(a: readonly TileRun[], b: readonly TileRun[]): boolean {
  return (
    a.length === b.length &&
    a.every((run, i) => {
      const other = b[i];
      return "space" in run ? "space" in other && other.space === run.space : "from" in other && other.from === run.from && other.to === run.to;
    })
  );
}

/** The band mounted around a view of the strip: a screenful more above and below it. */
export function band_around(view_top: number, view_height: number): Band {
  return { top: view_top - view_height, bottom: view_top + 2 * view_height };
}

/** Whether the band still holds the view with half a screen to spare either side; else a new one is due. */
export function band_holds(band: Band, view_top: number, view_height: number): boolean {
  return band.top <= view_top - view_height / 2 && band.bottom >= view_top + view_height * 1.5;
}
