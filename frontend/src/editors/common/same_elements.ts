// Whether two lists hold the same elements in the same order, each compared by identity (one list is the
// same as itself at once): the `equals` of a memo whose list is made anew on every run, so that its readers
// run again only when an element changed.
export function sameElements<T>(a: readonly T[], b: readonly T[]): boolean {
  return a === b || (a.length === b.length && a.every((each, index) => each === b[index]));
}
