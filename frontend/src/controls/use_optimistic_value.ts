// Values sent to the back end and not yet confirmed by the document: a control shows the newest of them until
// the document reaches it, another value arrives from elsewhere, or the newest send fails.
import { createEffect, createSignal, untrack } from "solid-js";

interface InFlight<T> {
  // Oldest first.
  inFlight: T[];
  // The document's value when the first of them was sent; none while the document has none.
  madeOver: T | undefined;
}

export function useOptimisticValue<T>(
  committed: () => T | undefined,
  send: (value: T) => unknown,
  hold?: () => boolean,
) {
  const [state, setState] = createSignal<InFlight<T>>();

  createEffect(() => {
    const confirmed = committed();
    if (hold?.()) return;
    untrack(() => {
      const current = state();
      if (!current) return;
      const newest = current.inFlight[current.inFlight.length - 1];
      if (confirmed === newest) setState(undefined);
      else if (confirmed === current.madeOver) return;
      else {
        const index = confirmed === undefined ? -1 : current.inFlight.indexOf(confirmed);
        if (index >= 0) setState({ inFlight: current.inFlight.slice(index + 1), madeOver: confirmed });
        else setState(undefined);
      }
    });
  });

  const value = (): T | undefined => {
    const current = state();
    return current ? current.inFlight[current.inFlight.length - 1] : undefined;
  };

  async function commit(sent: T): Promise<void> {
    const current = untrack(state);
    setState({
      inFlight: [...(current?.inFlight ?? []), sent],
      madeOver: current ? current.madeOver : untrack(committed),
    });
    try {
      await send(sent);
    } catch (error) {
      const now = untrack(state);
      if (now && now.inFlight[now.inFlight.length - 1] === sent) setState(undefined);
      throw error;
    }
  }

  return { value, commit };
}
