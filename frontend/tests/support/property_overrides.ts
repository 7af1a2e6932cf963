// Stand-ins for what jsdom does not compute (layout boxes, scrolling, editing commands) go on objects every
// later test file in the worker shares: a prototype, the document. Each override keeps the property it
// replaced, own or absent, and `restoreProperties` puts them back, the latest first.

const restores: (() => void)[] = [];

export function overrideProperty(target: object, name: PropertyKey, descriptor: PropertyDescriptor): void {
  const original = Object.getOwnPropertyDescriptor(target, name);
  Object.defineProperty(target, name, { configurable: true, ...descriptor });
  restores.push(() => {
    if (original) Object.defineProperty(target, name, original);
    else Reflect.deleteProperty(target, name);
  });
}

export function restoreProperties(): void {
  for (let restore = restores.pop(); restore; restore = restores.pop()) restore();
}
