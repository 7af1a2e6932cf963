// A stand-in for the browser's ResizeObserver in jsdom, which has none: tests set an element's size and
// every observer of that element hears of it at once.

type Callback = (entries: { target: Element; contentRect: { width: number; height: number } }[]) => void;

export interface FakeResizeObservers {
  // Reports the size to the observers of `element`; false when none observes it.
  resize(element: Element, width: number, height: number): boolean;
  // How many observers still observe something.
  readonly active: number;
  uninstall(): void;
}

export function installFakeResizeObservers(): FakeResizeObservers {
  const observers = new Set<{ callback: Callback; targets: Set<Element> }>();
  const previous = globalThis.ResizeObserver;
  class FakeResizeObserver {
    private readonly entry: { callback: Callback; targets: Set<Element> };
    constructor(callback: Callback) {
      this.entry = { callback, targets: new Set() };
      observers.add(this.entry);
    }
    observe(target: Element): void {
      this.entry.targets.add(target);
    }
    unobserve(target: Element): void {
      this.entry.targets.delete(target);
    }
    disconnect(): void {
      this.entry.targets.clear();
    }
  }
  globalThis.ResizeObserver = FakeResizeObserver as unknown as typeof ResizeObserver;
  return {
    resize(element, width, height) {
      let heard = false;
      for (const observer of [...observers]) {
        if (!observer.targets.has(element)) continue;
        heard = true;
        observer.callback([{ target: element, contentRect: { width, height } }]);
      }
      return heard;
    },
    get active() {
      return [...observers].filter((observer) => observer.targets.size > 0).length;
    },
    uninstall() {
      globalThis.ResizeObserver = previous;
    },
  };
}
