// Types of acknowledgements.mjs, which node also runs without a compiler.
export interface Entry {
  heading: string;
  text: string;
}

export interface NativePackage {
  name: string;
  version: string;
  copyright: string | null;
  copyrightPath: string;
}

export interface FrontEndPackage {
  name: string | null;
  version: string | null;
  license: string | null;
  licenseText: string | null;
}

export const iconEntries: Entry[];
export function declaredLicenses(copyright: string): string[];
export function nativeEntries(packages: NativePackage[]): Entry[];
export function frontEndEntries(dependencies: FrontEndPackage[]): Entry[];
export function acknowledgementsDocument(parts: {
  fontLicense: string;
  native: Entry[] | null;
  frontEnd: Entry[];
}): string;
