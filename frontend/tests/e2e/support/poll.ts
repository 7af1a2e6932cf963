// Waiting for a state: checks until it holds or the limit passes, which fails naming what was awaited.
export async function pollUntil<T>(
  what: string,
  limitMs: number,
  check: () => Promise<T | false | undefined | null> | T | false | undefined | null,
): Promise<T> {
  const deadline = Date.now() + limitMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await check();
      if (value !== false && value !== undefined && value !== null) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline)
      throw new Error(`waited ${limitMs} ms for ${what}` + (last === undefined ? "" : `: ${String(last)}`));
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
