// What surrounds a value control: the slot its card is published into for the modulation marks beside it,
// the modulation terms shown on its card, and an element identifier added to its description.
import { createContext, createSignal, type Accessor } from "solid-js";
import type { ModulationTerm } from "../../modulation/clip_model";
import type { CardParts } from "./card_model";

export type PartsGetter = () => CardParts | undefined;

export interface CardPublisher {
  // A later publish replaces the getter.
  publish(parts: PartsGetter): void;
  // Empties the slot if it still holds this getter.
  withdraw(parts: PartsGetter): void;
  parts(): CardParts | undefined;
}

export function createCardPublisher(): CardPublisher {
  const [getter, setGetter] = createSignal<PartsGetter>();
  return {
    publish: (parts) => setGetter(() => parts),
    withdraw: (parts) => {
      if (getter() === parts) setGetter(undefined);
    },
    parts: () => getter()?.(),
  };
}

export const CardPublisherContext = createContext<CardPublisher | undefined>(undefined);
export const ModulationTermsContext = createContext<Accessor<ModulationTerm[]>>(() => []);
export const ExtraDescriptionContext = createContext<Accessor<string | undefined>>(() => undefined);
