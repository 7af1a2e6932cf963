// Starts WebKitWebDriver on a free loopback port and, through it, the program under test with user folders
// of its own, in automation mode; ends both and everything they started.

import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync, readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createServer } from "node:net";
import { realpathSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session } from "./webdriver";
import { pollUntil } from "./poll";

export type Launched = {
  session: Session;
  home: string;
  // The driver's and the program's output so far.
  log(): string;
  // Whether the program the driver started still runs.
  programRunning(): boolean;
  end(): Promise<void>;
};

export function programPath(): string {
  const program = process.env["VESSIK_PROGRAM"];
  if (program === undefined || program === "") throw new Error("VESSIK_PROGRAM names no program; CTest sets it");
  return program;
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => resolve(typeof address === "object" && address !== null ? address.port : 0));
    });
  });
}

// `extra`: variables that replace the set's own (a benchmark's log filter, say).
function userEnvironment(home: string, extra: Record<string, string> = {}): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_STATE_HOME: join(home, "state"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    GSETTINGS_BACKEND: "memory",
    GTK_IM_MODULE: "none",
    VESSIK_AUTOMATION: "1",
    VESSIK_LOG: "info",
    NO_COLOR: "1",
    // WebKit's processes leak by design at exit; the sanitizers' leak report would fail the program.
    ASAN_OPTIONS: [process.env["ASAN_OPTIONS"], "detect_leaks=0"].filter(Boolean).join(":"),
    ...extra,
  };
}

function ended(child: ChildProcess): Promise<void> {
  return child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((resolve) => child.once("exit", () => resolve()));
}

// Ends the driver's process group (the program is in it) and waits for the driver.
async function endGroup(child: ChildProcess): Promise<void> {
  if (child.pid === undefined) return;
  const signal = (name: NodeJS.Signals) => {
    try {
      process.kill(-child.pid!, name);
    } catch {
      // Already gone.
    }
  };
  signal("SIGTERM");
  const timer = setTimeout(() => signal("SIGKILL"), 5_000);
  await ended(child);
  clearTimeout(timer);
  signal("SIGKILL");
}

// The driver's children that run the program.
function programChildren(driver: number, program: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The parent is the fourth field, after the name in parentheses.
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === driver && readlinkSync(`/proc/${entry}/exe`) === program) found.push(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

// `project`: at most one project folder for the program to open; `environment`: variables of the program's
// own beside the set's.
export async function launch(project?: string, environment: Record<string, string> = {}): Promise<Launched> {
  const home = mkdtempSync(join(tmpdir(), "vessik-e2e-"));
  for (const folder of ["config", "state", "data", "cache"]) mkdirSync(join(home, folder));
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: userEnvironment(home, environment),
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  driver.stdout?.on("data", (chunk: Buffer) => (output += chunk.toString()));
  driver.stderr?.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const url = `http://127.0.0.1:${port}`;
  const end = async () => {
    await endGroup(driver);
    rmSync(home, { recursive: true, force: true });
  };
  try {
    await pollUntil("the driver answers", 20_000, async () => {
      if (driver.exitCode !== null) throw new Error(`the driver ended: ${output}`);
      try {
        return (await fetch(`${url}/status`)).ok;
      } catch {
        return false;
      }
    });
    const session = await Session.start(url, programPath(), project === undefined ? [] : [project]);
    return {
      session,
      home,
      log: () => output,
      programRunning: () => programChildren(driver.pid!, realpathSync(programPath())).length > 0,
      end: async () => {
        await session.end().catch(() => undefined);
        await end();
      },
    };
  } catch (error) {
    await end();
    throw new Error(`${String(error)}\n${output}`);
  }
}
