import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import type { ChannelView } from "../../../src/backend/protocol/answers";
import { channel, device, mono, stereo } from "../../support/document_builder";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  expect(opened?.problems ?? []).toEqual([]);
  await opened?.close();
  opened = undefined;
});

// Devices without parameters: a block is its 22 px header alone.
const bare = (step: string, kind: string, type = stereo) =>
  device(step, [], { kind: kind as "gain", name: kind, output_data_type: type });

async function openRack(shown: ChannelView, upmixed: boolean, style?: string): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("rackScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("rackStyle") });
  if (style) await page.addStyleTag({ content: style });
  await page.evaluate(([view, widened]) => globalThis.__vessikRack.mountRack(view, widened), [shown, upmixed] as const);
  await page.locator(".rack-type-stretch.last").waitFor({ state: "attached" });
  return page;
}

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

// Boxes of every element matching each selector, in document order.
function boxes(page: Page, selectors: string[]): Promise<Record<string, Box[]>> {
  return page.evaluate((wanted) => {
    const boxOf = (element: Element) => {
      const { left, right, top, bottom } = element.getBoundingClientRect();
      return { left, right, top, bottom };
    };
    const all = (selector: string) => [...document.querySelectorAll(selector)].map(boxOf);
    return Object.fromEntries(wanted.map((selector) => [selector, all(selector)]));
  }, selectors);
}

// A mono chain that a to-stereo device makes stereo.
const panned = (): ChannelView => ({
  ...channel("Ch", mono, [bare("g", "gain", mono), bare("s", "to_stereo")]),
  output_data_type: stereo,
});

const middle = (box: Box) => (box.top + box.bottom) / 2;

describe("type rail in Chromium", () => {
  it("centres the upmix node on the input meter and runs the rail from it to the arrow at the add button", async () => {
    const page = await openRack(channel("Ch", stereo, [bare("g", "gain")]), true);
    const laid = await boxes(page, [
      ".channel-device-rack-meter-slot",
      ".device-block",
      ".rack-type-stretch",
      ".rack-type-node",
      ".rack-type-line",
      ".rack-type-arrow",
      ".channel-device-rack-add",
    ]);
    const [input] = laid[".channel-device-rack-meter-slot"]!;
    const [node] = laid[".rack-type-node"]!;
    const [stretch] = laid[".rack-type-stretch"]!;
    const [arrow] = laid[".rack-type-arrow"]!;
    const [add] = laid[".channel-device-rack-add"]!;
    // An 8 px meter and a 5 px node: 1.5 px in, rounded down.
    expect(input!.right - input!.left).toBe(8);
    expect([node!.left - input!.left, node!.right - node!.left]).toEqual([1, 5]);
    expect(middle(node!)).toBeCloseTo(middle(stretch!), 0);
    expect(stretch!.top).toBeGreaterThan(laid[".device-block"]![0]!.bottom);
    // One px clear of the node, then to the arrow, which ends the rail at the add button's right edge.
    expect(laid[".rack-type-line"]![0]!.left).toBe(node!.right + 1);
    expect(laid[".rack-type-line"]![1]!.right).toBe(arrow!.left);
    expect(middle(arrow!)).toBeCloseTo(middle(stretch!), 0);
    expect([arrow!.right, arrow!.right - arrow!.left, arrow!.bottom - arrow!.top]).toEqual([add!.right, 3, 5]);
    expect(add!.right - add!.left).toBe(40);

    await page.locator(".rack-type-node").hover();
    await expect.poll(() => page.locator(".floating-tooltip").textContent()).toBe("Mono → Stereo: Main");
  });

  it("starts a rail without sources at the input meter's middle and leaves room around a cast node", async () => {
    const chain = panned();
    const page = await openRack(chain, false);
    const laid = await boxes(page, [".channel-device-rack-meter-slot", ".rack-type-node", ".rack-type-line"]);
    const [input, , cast] = laid[".channel-device-rack-meter-slot"]!;
    const [node] = laid[".rack-type-node"]!;
    const [monoStart, monoEnd, stereoStart] = laid[".rack-type-line"]!;
    expect(laid[".rack-type-node"]).toHaveLength(1);
    expect(node!.left - cast!.left).toBe(1);
    expect(monoStart!.left).toBe(input!.left + 4);
    expect([monoEnd!.right, stereoStart!.left]).toEqual([node!.left - 1, node!.right + 1]);
  });

  it("drops a label too wide for its stretch out of sight, keeping the line and the chain's columns", async () => {
    const chain = panned();
    const selectors = [
      ".rack-type-stretch",
      ".rack-type-label",
      ".rack-type-line",
      ".rack-type-node",
      ".rack-type-arrow",
      ".device-block",
    ];
    const plain = await boxes(await openRack(chain, false), selectors);
    expect(opened?.problems).toEqual([]);
    await opened?.close();
    const page = await openRack(chain, false, ".rack-type-label { font-size: 40px; }");
    const laid = await boxes(page, selectors);
    expect(laid[".device-block"]).toEqual(plain[".device-block"]);
    expect(laid[".rack-type-stretch"]).toEqual(plain[".rack-type-stretch"]);
    const [stretch] = laid[".rack-type-stretch"]!;
    const [label] = laid[".rack-type-label"]!;
    const [line] = laid[".rack-type-line"]!;
    expect(label!.top).toBeGreaterThanOrEqual(stretch!.bottom);
    expect(middle(line!)).toBeCloseTo(middle(stretch!), 0);
    expect(line!.right).toBe(laid[".rack-type-node"]![0]!.left - 1);
    // The last stretch's label drops too, but its arrow stays at the end.
    expect(laid[".rack-type-arrow"]).toEqual(plain[".rack-type-arrow"]);
  });
});
