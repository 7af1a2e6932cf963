import { describe, expect, it } from "vitest";
import { callHook, windows, type WindowState } from "./support/hooks";
import { openNewProject } from "./support/page";
import { pollUntil } from "./support/poll";
import { useProgram } from "./support/program";
import { colourCount, cssColour, near, pixel, readPng } from "./support/screenshot";

const program = useProgram();

async function windowNamed(label: string, check: (window: WindowState) => boolean): Promise<WindowState> {
  let seen: WindowState[] = [];
  return pollUntil(`the window "${label}" to be there as expected`, 15_000, async () => {
    seen = await windows(program.session);
    const found = seen.find((window) => window.label === label && check(window));
    if (found === undefined) throw new Error(`the windows are ${JSON.stringify(seen)}`);
    return found;
  });
}

// A window just opened may still take the focus itself: ask again until the project window has it, and its
// page has made the menu its own ("Save" is only a project window's), so that menu items act in it.
async function focusProject(label: string): Promise<void> {
  const { session } = program;
  let state = "";
  await pollUntil("the project window's focus and menu", 15_000, async () => {
    const focused = (await windows(session)).find((window) => window.label === label)?.focused === true;
    if (!focused) await callHook(session, "focus", { label });
    const items = await callHook<string[]>(session, "menu_items");
    state = `focused: ${focused}, menu: ${items.join(", ")}`;
    if (focused && items.includes("Save")) return true;
    // A utility page that took the focus a moment ago may build the menu after the project's page did: the
    // focus goes there and back, so that the project's page builds it last.
    const other = (await windows(session)).find((window) => window.label !== label);
    if (focused && other !== undefined) await callHook(session, "focus", { label: other.label });
    throw new Error(state);
  });
}

describe("the program in WebKit", () => {
  it("renders the project window with its module script, styles and the Inter face", async () => {
    const { session } = program;
    await pollUntil("the project window's page to mount", 20_000, () =>
      session.execute<boolean>(`return (document.getElementById("root")?.childElementCount ?? 0) > 0`),
    );
    const page = await session.executeAsync<{
      crossOrigin: (string | null)[];
      sheets: number;
      family: string;
      ratio: number;
    }>(`
      const done = arguments[arguments.length - 1];
      document.fonts.ready.then(() => done({
        crossOrigin: [...document.querySelectorAll('script[type="module"]')].map((script) => script.crossOrigin),
        sheets: document.styleSheets.length,
        family: getComputedStyle(document.body).fontFamily,
        ratio: devicePixelRatio,
      }));`);
    expect(page.crossOrigin.length).toBeGreaterThan(0);
    expect(page.crossOrigin).not.toContain(null);
    expect(page.sheets).toBeGreaterThan(0);
    expect(page.family.split(",")[0]?.trim().replace(/"/g, "")).toBe("Inter");
    // The page's text uses the face, so WebKit loads it.
    await pollUntil("the Inter face to load", 10_000, () =>
      session.execute<boolean>(
        `return [...document.fonts].some((face) => face.family.replace(/"/g, "") === "Inter" && face.status === "loaded")`,
      ),
    );

    // The window may still take its least width from the page, and its layout may still move: the size and
    // the background at the point are read before and after the screenshot, and it counts only when both
    // agree, once the page's content shows (many colours, not a blank frame).
    const probe = () =>
      session.execute<{ width: number; height: number; background: string }>(
        `const x = Math.round(innerWidth / 2), y = Math.round(innerHeight * 0.6);
         let element = document.elementFromPoint(x, y);
         while (element && getComputedStyle(element).backgroundColor.endsWith(", 0)")) element = element.parentElement;
         return { width: innerWidth, height: innerHeight,
           background: getComputedStyle(element ?? document.body).backgroundColor };`,
      );
    const { png, shown } = await pollUntil("a screenshot of the page at a steady layout", 10_000, async () => {
      const before = await probe();
      const png = readPng(await session.screenshot());
      const after = await probe();
      // A first frame may come before the page's content is painted.
      const painted = colourCount(png, { x: 0, y: 0, width: png.width, height: png.height }) > 16;
      const steady =
        before.width === after.width && before.height === after.height && before.background === after.background;
      return painted && steady ? { png, shown: after } : false;
    });
    expect(png.width).toBe(Math.round(shown.width * page.ratio));
    expect(png.height).toBe(Math.round(shown.height * page.ratio));
    // Around the point a little below the middle, the page shows the theme's colour of whatever element lies
    // there. Most of a small patch, not its one centre pixel: a border or a glyph's edge may cross the point.
    const centre = { x: Math.round(shown.width / 2) * page.ratio, y: Math.round(shown.height * 0.6) * page.ratio };
    const expected = cssColour(shown.background);
    let matching = 0;
    let total = 0;
    for (let dy = -4; dy <= 4; dy++)
      for (let dx = -4; dx <= 4; dx++) {
        total++;
        if (near(pixel(png, centre.x + dx, centre.y + dy), expected)) matching++;
      }
    expect(
      matching * 2 > total,
      `${matching} of ${total} pixels near ${shown.background}; the centre ${JSON.stringify(pixel(png, centre.x, centre.y))}`,
    ).toBe(true);
  });

  it('opens "Settings..." and "Acknowledgements" as windows with those labels, once each', async () => {
    const { session } = program;
    // A project window of its own, with no utility window left open by an earlier case.
    const projectLabel = await openNewProject(session);
    const handles = (await session.windowHandles()).length;

    // A menu click goes to the focused window's page: the project window's builds the application menu.
    const fromProject = async (item: string) => {
      await focusProject(projectLabel);
      await callHook(session, "menu", { text: item });
    };

    const utilities = [
      { item: "Settings...", label: "settings", title: "Settings", focuses: true },
      { item: "Acknowledgements", label: "acknowledgements", title: "Acknowledgements", focuses: false },
    ];
    // Without a window manager a new window takes no focus of its own; the settings page focuses its window
    // once shown, which is awaited so that it takes no focus from the next step.
    for (const { item, label, title, focuses } of utilities) {
      await fromProject(item);
      await windowNamed(label, (window) => window.visible && window.title === title && (!focuses || window.focused));
    }
    // Windows opened later are the driver's too.
    await pollUntil("two more window handles", 10_000, async () =>
      (await session.windowHandles()).length === handles + 2 ? true : false,
    );

    // A second request focuses the open window instead of opening another.
    for (const { item, label } of utilities) {
      await fromProject(item);
      await windowNamed(label, (window) => window.focused);
      expect((await windows(session)).filter((window) => window.label === label)).toHaveLength(1);
    }
    expect(await session.windowHandles()).toHaveLength(handles + 2);
  });

  it("takes key presses through GTK: the page hears a letter, the accelerator Ctrl+, opens Settings", async () => {
    const { session } = program;
    const projectLabel = await openNewProject(session);
    await focusProject(projectLabel);
    await session.execute(`
      window.__keysHeard = [];
      window.addEventListener("keydown", (event) => window.__keysHeard.push(event.key), true);`);
    await callHook(session, "key", { label: projectLabel, key: "q", modifiers: [] });
    await pollUntil("the page to hear the key", 10_000, () =>
      session.execute<boolean>(`return window.__keysHeard.includes("q")`),
    );
    await callHook(session, "key", { label: projectLabel, key: "comma", modifiers: ["control"] });
    await windowNamed("settings", (window) => window.visible && window.focused);
    await expect(callHook(session, "key", { label: projectLabel, key: "NoSuchKey" })).rejects.toThrow(
      'no key "NoSuchKey"',
    );
  });
});
