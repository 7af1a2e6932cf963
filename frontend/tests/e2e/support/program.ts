// One launch of the program for a test file, with the checks every case ends with: no dialog answer left
// queued and none shown unanswered. A failing case leaves its screenshot and the program's log in the output.

import { afterAll, afterEach, beforeAll } from "vitest";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { launch, type Launched } from "./launch";
import { dialogProblems, dialogs } from "./hooks";
import type { Session } from "./webdriver";

export type Program = { readonly session: Session; readonly launched: Launched; ended: boolean };

function outputFolder(): string {
  const folder = process.env["VESSIK_E2E_OUTPUT"] ?? join(tmpdir(), "vessik-e2e-output");
  mkdirSync(folder, { recursive: true });
  return folder;
}

async function leaveEvidence(program: Program, name: string): Promise<void> {
  const file = join(outputFolder(), `${name.replace(/[^A-Za-z0-9]+/g, "_")}.png`);
  try {
    writeFileSync(file, await program.session.screenshot());
    console.error(`screenshot of the failed case: ${file}`);
  } catch (error) {
    console.error(`no screenshot of the failed case: ${String(error)}`);
  }
  console.error(`the program's log:\n${program.launched.log()}`);
}

// `project`: a project folder for the program to open.
export function useProgram(project?: () => string): Program {
  const program = {} as { session: Session; launched: Launched; ended: boolean };
  beforeAll(async () => {
    program.launched = await launch(project?.());
    program.session = program.launched.session;
    program.ended = false;
  });
  afterEach(async (context) => {
    if (program.launched === undefined) return;
    if (context.task.result?.state === "fail") await leaveEvidence(program, context.task.name);
    if (program.ended) return;
    const problems = dialogProblems(await dialogs(program.session));
    if (problems.length > 0) {
      await leaveEvidence(program, context.task.name);
      throw new Error(problems.join("\n"));
    }
  });
  afterAll(async () => {
    await program.launched?.end();
  });
  return program;
}
