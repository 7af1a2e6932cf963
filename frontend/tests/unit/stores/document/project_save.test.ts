import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  chooseProjectPath,
  ensureProjectSaved,
  saveProjectAs,
  withProjectExtension,
} from "../../../../src/stores/document/project_save";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  fake.onMutation("project.save_as", ok({ changed: true, revision: 2 }));
});
afterEach(() => {
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const savedPaths = () =>
  fake.requestsOf("project.save_as").map((sent) => (sent.request as { mutation: { path: string } }).mutation.path);

describe("withProjectExtension", () => {
  it.each([
    ["/home/ada/Song", "/home/ada/Song.corvane"],
    ["/home/ada/Song.corvane", "/home/ada/Song.corvane"],
    ["/home/ada/Song.CORVANE", "/home/ada/Song.CORVANE"],
    ["/home/ada/Song.corvane.bak", "/home/ada/Song.corvane.bak.corvane"],
    ["/home/ada/Song.wav", "/home/ada/Song.wav.corvane"],
  ])("%s gives %s", (path, expected) => {
    expect(withProjectExtension(path)).toBe(expected);
  });
});

describe("saveProjectAs", () => {
  it("saves under the project extension", async () => {
    await expect(saveProjectAs(fakeProjectId, "/home/ada/Song")).resolves.toBe(true);
    expect(savedPaths()).toEqual(["/home/ada/Song.corvane"]);
    expect(fake.dialogs).toEqual([]);
  });

  it("shows a refusal and reports it", async () => {
    fake.onMutation("project.save_as", refused({ message: "The folder is read-only." }));
    fake.answerDialog("ok");
    await expect(saveProjectAs(fakeProjectId, "/media/cd/Song")).resolves.toBe(false);
    expect(fake.dialogs).toEqual([
      {
        op: "dialog.message",
        args: { message: "The folder is read-only.", title: "Could not save project", kind: "error", buttons: "ok" },
      },
    ]);
  });
});

describe("chooseProjectPath", () => {
  const filters = [{ name: "Corvane", extensions: ["corvane"] }];
  const question = {
    op: "dialog.message",
    args: {
      message:
        "The project will be saved as “Song.corvane”. " +
        "If a project of that name is already there, it is moved to the trash and replaced.",
      title: "Save project as",
      kind: "warning",
      buttons: "ok_cancel",
    },
  };

  // The dialog asked about the name it returned; one it returned without the extension was never asked about.
  it.each<[string, (string | null)[], string | null, boolean]>([
    ["a cancelled dialog", [null], null, false],
    ["a name with the extension", ["/home/ada/Song.corvane"], "/home/ada/Song.corvane", false],
    ["a name without it, confirmed", ["/home/ada/Song", "ok"], "/home/ada/Song.corvane", true],
    ["a name without it, cancelled", ["/home/ada/Song", "cancel"], null, true],
  ])("%s", async (_case, answers, expected, asked) => {
    for (const answer of answers) fake.answerDialog(answer);
    await expect(chooseProjectPath()).resolves.toBe(expected);
    expect(fake.dialogs).toEqual([{ op: "dialog.save", args: { title: null, filters } }, ...(asked ? [question] : [])]);
    expect(savedPaths()).toEqual([]);
  });
});

describe("ensureProjectSaved", () => {
  const filters = [{ name: "Corvane", extensions: ["corvane"] }];

  it("asks nothing of a project that has a folder", async () => {
    fake.onQuery("project.path", ok({ type: "path", path: "/home/ada/Song.corvane" }));
    await expect(ensureProjectSaved(fakeProjectId)).resolves.toBe(true);
    expect(fake.dialogs).toEqual([]);
    expect(savedPaths()).toEqual([]);
  });

  it.each<[string, string | null, boolean, string[]]>([
    ["a cancelled dialog", null, false, []],
    ["a chosen path", "/home/ada/New.corvane", true, ["/home/ada/New.corvane"]],
  ])("offers the save dialog to an unsaved project: %s", async (_case, chosen, result, saved) => {
    fake.onQuery("project.path", ok({ type: "path", path: null }));
    fake.answerDialog(chosen);
    await expect(ensureProjectSaved(fakeProjectId)).resolves.toBe(result);
    expect(fake.dialogs).toEqual([{ op: "dialog.save", args: { title: null, filters } }]);
    expect(savedPaths()).toEqual(saved);
  });
});
