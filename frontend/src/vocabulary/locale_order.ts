// The one text order of the front end: the page's default locale, so every list a user reads sorts alike.
const collator = new Intl.Collator();

export const compareInLocale: (a: string, b: string) => number = collator.compare;

export function sortInLocale(texts: readonly string[]): string[] {
  return [...texts].sort(compareInLocale);
}
