/**
 * Runs `work` for every item with at most `limit` of them under way at a time, in the items'
 * order of starting. A failure stops new items from starting; once the ones under way have
 * settled, the first failure is thrown, so nothing of the batch still runs when the caller
 * goes on.
 */
export async function for_each_at_most<T>(items: readonly T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  let failure: { error: unknown } | undefined;
  const worker = async (): Promise<void> => {
    while (!failure && next < items.length) {
      const item = items[next++];
      try {
        await work(item);
      } catch (error) {
        failure ??= { error };
      }
    }
  };
  const workers = Array.from({ length: Math.max(1, Math.min(limit, items.length)) }, worker);
  await Promise.all(workers);
  if (failure) throw failure.error;
}
