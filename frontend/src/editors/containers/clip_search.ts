// How well a name matches a typed query, shared by the clip picker and the device picker: whole and prefix
// matches first, then a contained run, then the query's letters in order. Pure.

const wordStarts = new Set([" ", "-", "_", "/", "."]);

// Higher is better; undefined when the name does not match. Both are expected in lower case.
export function clipSearchScore(name: string, query: string): number | undefined {
  if (name === query) return 10000;
  const extra = name.length - query.length;
  if (name.startsWith(query)) return 8000 - extra;
  const at = name.indexOf(query);
  if (at >= 0) return 6000 - 10 * at - extra;

  let score = 0;
  let first = -1;
  let previous = -2;
  let from = 0;
  for (const letter of query) {
    const found = name.indexOf(letter, from);
    if (found < 0) return undefined;
    score += 20;
    if (found === previous + 1) score += 12;
    if (found === 0 || wordStarts.has(name[found - 1] ?? "")) score += 8;
    if (first < 0) first = found;
    previous = found;
    from = found + 1;
  }
  // A query of no letters was caught as a prefix above, so `first` is set here.
  const span = previous - first + 1;
  score -= 2 * Math.max(0, span - query.length);
  score -= extra;
  score -= first;
  return 1000 + score;
}
