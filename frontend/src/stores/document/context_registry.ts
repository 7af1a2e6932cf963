// The window-wide registry of the contexts the back end declares, installed once from the "contexts" query
// before the window renders anything. Script thread only.
import type { ContextDefinition } from "../../backend/protocol/answers";
import type { ContextKind } from "../../backend/protocol/values";

let installed: { kinds: ContextKind[]; byKind: Map<ContextKind, ContextDefinition> } | undefined;

export function installContexts(contexts: readonly ContextDefinition[]): void {
  installed = {
    kinds: contexts.map((definition) => definition.context),
    byKind: new Map(contexts.map((definition) => [definition.context, definition])),
  };
}

function registry(): NonNullable<typeof installed> {
  if (!installed) throw new Error("A context was read before the window installed them");
  return installed;
}

// In the order the back end answered.
export function contextKinds(): readonly ContextKind[] {
  return registry().kinds;
}

export function contextDefinition(kind: ContextKind): ContextDefinition {
  const definition = registry().byKind.get(kind);
  if (!definition) throw new Error(`The backend declares no context '${kind}'`);
  return definition;
}

export function contextInput(kind: ContextKind): ContextDefinition["input"] {
  return contextDefinition(kind).input;
}

export function contextSource(kind: ContextKind): unknown {
  return contextDefinition(kind).source;
}

export function contextName(kind: ContextKind): string {
  return contextInput(kind).name;
}

// For tests, which install a registry of their own: back to the state before any install.
export function uninstallContexts(): void {
  installed = undefined;
}
