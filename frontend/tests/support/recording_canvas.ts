// A 2-D canvas context that records what is drawn, for tests in node and jsdom (which has no canvas): fills
// and clears as rectangles, each stroke as its colour and the segments of its path.

export type DrawOp =
  | { op: "clear"; rect: [number, number, number, number] }
  | { op: "fill"; color: unknown; rect: [number, number, number, number] }
  | { op: "stroke"; color: unknown; lineWidth: number; segments: [number, number, number, number][] };

export class RecordingContext {
  fillStyle: unknown = "#000";
  strokeStyle: unknown = "#000";
  lineWidth = 1;
  transform: [number, number, number, number, number, number] = [1, 0, 0, 1, 0, 0];
  readonly ops: DrawOp[] = [];
  private segments: [number, number, number, number][] = [];
  private at: [number, number] | undefined;

  clearRect(x: number, y: number, width: number, height: number): void {
    this.ops.push({ op: "clear", rect: [x, y, width, height] });
  }
  fillRect(x: number, y: number, width: number, height: number): void {
    this.ops.push({ op: "fill", color: this.fillStyle, rect: [x, y, width, height] });
  }
  beginPath(): void {
    this.segments = [];
    this.at = undefined;
  }
  moveTo(x: number, y: number): void {
    this.at = [x, y];
  }
  lineTo(x: number, y: number): void {
    if (this.at) this.segments.push([this.at[0], this.at[1], x, y]);
    this.at = [x, y];
  }
  stroke(): void {
    this.ops.push({ op: "stroke", color: this.strokeStyle, lineWidth: this.lineWidth, segments: this.segments });
  }
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    this.transform = [a, b, c, d, e, f];
  }

  // What the last drawing drew: everything from its last clear on.
  lastDrawing(): DrawOp[] {
    let start = -1;
    this.ops.forEach((op, index) => {
      if (op.op === "clear") start = index;
    });
    return start < 0 ? [] : this.ops.slice(start);
  }
}

// Makes every canvas of the page hand out a recording context, one per canvas.
export function recordCanvases(): { contextOf(canvas: HTMLCanvasElement): RecordingContext; restore(): void } {
  const contexts = new WeakMap<HTMLCanvasElement, RecordingContext>();
  const original = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, "getContext");
  const contextOf = (canvas: HTMLCanvasElement) => {
    let context = contexts.get(canvas);
    if (!context) {
      context = new RecordingContext();
      contexts.set(canvas, context);
    }
    return context;
  };
  Object.defineProperty(HTMLCanvasElement.prototype, "getContext", {
    configurable: true,
    writable: true,
    value(this: HTMLCanvasElement, kind: string) {
      return kind === "2d" ? contextOf(this) : null;
    },
  });
  return {
    contextOf,
    restore() {
      if (original) Object.defineProperty(HTMLCanvasElement.prototype, "getContext", original);
    },
  };
}
