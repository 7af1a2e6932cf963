// Types of native_packages.mjs, which node also runs without a compiler.
import type { NativePackage } from "./acknowledgements.mjs";

export function sharedObjects(listed: string[]): string[];
export function readPackages(packages: { name: string; version: string }[], root?: string): NativePackage[];
