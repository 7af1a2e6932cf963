// A small W3C WebDriver client over fetch, for WebKitWebDriver driving the program: what the smoke set uses
// and no more.

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

export type ElementRef = { readonly "element-6066-11e4-a52e-4f735466cecf": string };

export type Action =
  | { type: "keyDown" | "keyUp"; value: string }
  | { type: "pointerMove"; x: number; y: number; origin?: "viewport" | "pointer" | ElementRef; duration?: number }
  | { type: "pointerDown" | "pointerUp"; button: number }
  | { type: "pause"; duration: number };

async function request(url: string, method: string, body?: unknown): Promise<unknown> {
  const init: RequestInit =
    body === undefined
      ? { method }
      : { method, body: JSON.stringify(body), headers: { "Content-Type": "application/json" } };
  const response = await fetch(url, init);
  const text = await response.text();
  let answer: { value?: unknown };
  try {
    answer = JSON.parse(text) as { value?: unknown };
  } catch {
    throw new WebDriverError("unreadable answer", `${response.status} ${text.slice(0, 200)}`);
  }
  const value = answer.value as { error?: string; message?: string } | null | undefined;
  if (!response.ok || (value !== null && typeof value === "object" && typeof value.error === "string"))
    throw new WebDriverError(value?.error ?? String(response.status), value?.message ?? text.slice(0, 200));
  return answer.value;
}

export class Session {
  private constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  // `binary` the program; `args` at most a project folder.
  static async start(driverUrl: string, binary: string, args: string[]): Promise<Session> {
    const value = (await request(`${driverUrl}/session`, "POST", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
    })) as { sessionId: string };
    return new Session(`${driverUrl}/session/${value.sessionId}`, value.sessionId);
  }

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return request(`${this.base}${path}`, method, body);
  }

  async end(): Promise<void> {
    await this.call("DELETE", "");
  }

  async windowHandles(): Promise<string[]> {
    return (await this.call("GET", "/window/handles")) as string[];
  }

  async windowHandle(): Promise<string> {
    return (await this.call("GET", "/window")) as string;
  }

  async switchToWindow(handle: string): Promise<void> {
    await this.call("POST", "/window", { handle });
  }

  async url(): Promise<string> {
    return (await this.call("GET", "/url")) as string;
  }

  async title(): Promise<string> {
    return (await this.call("GET", "/title")) as string;
  }

  async find(css: string): Promise<ElementRef> {
    return (await this.call("POST", "/element", { using: "css selector", value: css })) as ElementRef;
  }

  async findAll(css: string): Promise<ElementRef[]> {
    return (await this.call("POST", "/elements", { using: "css selector", value: css })) as ElementRef[];
  }

  async click(element: ElementRef): Promise<void> {
    await this.call("POST", `/element/${element["element-6066-11e4-a52e-4f735466cecf"]}/click`, {});
  }

  async text(element: ElementRef): Promise<string> {
    return (await this.call("GET", `/element/${element["element-6066-11e4-a52e-4f735466cecf"]}/text`)) as string;
  }

  async keys(actions: Action[]): Promise<void> {
    await this.actions([{ type: "key", id: "keyboard", actions }]);
  }

  async pointer(actions: Action[]): Promise<void> {
    await this.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  }

  private async actions(sources: unknown[]): Promise<void> {
    await this.call("POST", "/actions", { actions: sources });
  }

  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.call("POST", "/execute/sync", { script, args })) as T;
  }

  // The script's last argument is the callback that answers.
  async executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.call("POST", "/execute/async", { script, args })) as T;
  }

  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.call("GET", "/screenshot")) as string, "base64");
  }
}
