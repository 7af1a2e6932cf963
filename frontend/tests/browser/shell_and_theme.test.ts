import { afterEach, describe, expect, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "./support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

async function openPage(): Promise<RecordedPage> {
  opened = await openRecordedPage({});
  await opened.page.goto(pageAddress("/"), { waitUntil: "load" });
  return opened;
}

describe("the page with the fake shell", () => {
  it("invokes commands, takes replies from channels and hears events", async () => {
    const { page, problems } = await openPage();
    const seen = await page.evaluate(async () => {
      const fake = globalThis.__vessikFake;
      const { client, shell, ok } = globalThis.__vessikProbe;
      fake.onQuery("vessik_version", ok({ type: "vessik_version", version: "0.22.0" }));
      const version = await client.vessikVersion();

      // Clearing the log is answered by an event to every window.
      fake.loggedErrors = { revision: 4, entries: [] };
      const heard = new Promise((resolve) => shell.listen("errors_changed", resolve));
      await client.backendCommands.clearLoggedErrors();
      // The window's own start (contexts, menu) runs beside this; only the calls made here are compared.
      const mine = fake.operations.filter((operation) =>
        /vessik_version|clear_logged_errors/.test(JSON.stringify(operation)),
      );
      return { version, event: await heard, operations: mine };
    });

    expect(seen.version).toBe("0.22.0");
    expect(seen.event).toEqual({ revision: 5, entries: [] });
    expect(seen.operations).toEqual([
      {
        op: "invoke",
        args: { cmd: "query", args: { query: { scope: "vessik_version" }, reply: expect.any(String) } },
      },
      { op: "invoke", args: { cmd: "clear_logged_errors", args: {} } },
    ]);
    expect(problems).toEqual([]);
  });
});

describe("the theme", () => {
  // Elements of the kinds the theme styles, over the page, with transitions off so that a style read right
  // after a hover is the final one.
  async function openProbe(): Promise<RecordedPage> {
    const recorded = await openPage();
    await recorded.page.evaluate(() => {
      const still = document.createElement("style");
      still.textContent = "* { transition: none !important; }";
      document.head.append(still);
      const probe = document.createElement("div");
      probe.style.cssText = "position: fixed; inset: 0; padding: 20px; z-index: 1; background: #191817";
      const icon = (id: string) => `<svg id="${id}" width="16" height="16"><rect width="16" height="16"/></svg>`;
      probe.innerHTML = `
        <input id="read-only" type="text" readonly value="fixed">
        <input id="editable" type="text" value="editable words">
        <button class="icon-btn">${icon("icon")}</button>
        ${icon("loose-icon")}
        <p id="text">Some words of the page that a drag would select in a document.</p>
        <p><em id="italic">Words in italics</em></p>`;
      document.body.append(probe);
    });
    return recorded;
  }

  it("keeps read-only text inputs still under the pointer and shows the pointer over a button's icon", async () => {
    const { page, problems } = await openProbe();
    const style = (selector: string) =>
      page.locator(selector).evaluate((element) => {
        const computed = getComputedStyle(element);
        return { cursor: computed.cursor, border: computed.borderTopColor };
      });

    const readOnly = await style("#read-only");
    expect(readOnly.cursor).toBe("default");
    await page.hover("#read-only");
    expect(await style("#read-only")).toEqual(readOnly);

    // An editable input does answer the hover, so the read-only one's stillness is the theme's doing.
    const editable = await style("#editable");
    await page.hover("#editable");
    expect((await style("#editable")).border).not.toBe(editable.border);

    expect((await style("#icon")).cursor).toBe("pointer");
    expect((await style("#loose-icon")).cursor).toBe("default");
    expect(problems).toEqual([]);
  });

  it("leaves page text unselectable while text in an input can be selected", async () => {
    const { page } = await openProbe();
    const dragAcross = async (selector: string) => {
      const box = await page.locator(selector).boundingBox();
      if (!box) throw new Error(`${selector} is not laid out`);
      await page.mouse.move(box.x + 4, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width - 4, box.y + box.height / 2, { steps: 5 });
      await page.mouse.up();
    };

    await dragAcross("#text");
    expect(await page.evaluate(() => document.getSelection()?.toString())).toBe("");

    await dragAcross("#editable");
    const selected = await page.locator("#editable").evaluate((input: HTMLInputElement) => {
      return input.value.slice(input.selectionStart ?? 0, input.selectionEnd ?? 0);
    });
    expect(selected).toContain("editable");
  });

  it("draws italic text from the italic face and animates the modulation hue while a mapping is pending", async () => {
    const { page, problems } = await openProbe();
    const faces = await page.evaluate(async () => {
      document.body.getBoundingClientRect();
      await document.fonts.ready;
      return [...document.fonts]
        .filter((face) => face.family.replaceAll('"', "") === "Inter")
        .map((face) => ({ style: face.style, weight: face.weight, status: face.status }));
    });
    expect(faces).toEqual([
      { style: "normal", weight: "100 900", status: "loaded" },
      { style: "italic", weight: "100 900", status: "loaded" },
    ]);
    expect(await page.locator("#italic").evaluate((element) => getComputedStyle(element).fontStyle)).toBe("italic");

    const hue = () =>
      page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--modulation-hue"));
    // Held while nothing is pending: the animated hue would style every element of the page again each frame.
    const still = await hue();
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(await hue()).toBe(still);
    // The class the project window puts on the root while a mapping is pending (modulation/mapping.ts).
    await page.evaluate(() => document.documentElement.classList.add("modulation-mapping"));
    await expect.poll(hue).not.toBe(still);
    expect(problems).toEqual([]);
  });
});
