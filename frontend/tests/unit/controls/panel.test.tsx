import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Panel, type PanelTab } from "../../../src/controls/panel";

afterEach(cleanup);

// Tabs "a", "b", ... with the disabled ones marked "x" in the pattern ("-x-" is three tabs, the middle one
// disabled).
function tabsOf(pattern: string): PanelTab<string>[] {
  return [...pattern].map((mark, index) => ({
    value: String.fromCharCode(97 + index),
    label: `Tab ${index}`,
    disabled: mark === "x",
  }));
}

function renderTabs(pattern: string, active: string) {
  const onTabChange = vi.fn<(value: string) => void>();
  render(() => (
    <Panel tabs={tabsOf(pattern)} activeTab={active} onTabChange={onTabChange}>
      body
    </Panel>
  ));
  return onTabChange;
}

describe("Panel tab list", () => {
  it("marks the active tab selected and the only tab stop, and disabled tabs disabled", () => {
    renderTabs("-x-", "c");
    const tabs = screen.getAllByRole("tab");
    expect(screen.getByRole("tablist").className).toBe("panel-header panel-header-tabs");
    expect(tabs.map((tab) => [tab.getAttribute("aria-selected"), tab.getAttribute("tabindex")])).toEqual([
      ["false", "-1"],
      ["false", "-1"],
      ["true", "0"],
    ]);
    expect(tabs[2]?.className).toBe("panel-tab active");
    expect((tabs[1] as HTMLButtonElement).disabled).toBe(true);
    expect(tabs[1]?.getAttribute("aria-disabled")).toBe("true");
    expect(tabs[0]?.getAttribute("aria-disabled")).toBeNull();
  });

  // [pattern ("x" disabled), active tab, key, tab activated or undefined for no call]
  it.each([
    ["----", "d", "ArrowRight", "a"],
    ["x-x-", "d", "ArrowRight", "b"],
    ["-xx-", "a", "ArrowRight", "d"],
    ["-xx-", "a", "ArrowLeft", "d"],
    ["--x-", "d", "ArrowLeft", "b"],
    ["x---", "c", "Home", "b"],
    ["xx--", "d", "Home", "c"],
    ["--xx", "a", "End", "b"],
    ["-x--", "a", "End", "d"],
    // Only the active tab is enabled, so every search ends on it and nothing is called.
    ["x-x", "b", "ArrowRight", undefined],
    ["-xx", "a", "Home", undefined],
    ["----", "a", "Home", undefined],
    ["----", "b", "Enter", undefined],
  ])("over %s with %s active, %s activates %s", (pattern, active, key, expected) => {
    const onTabChange = renderTabs(pattern, active);
    const index = active.charCodeAt(0) - 97;
    fireEvent.keyDown(screen.getAllByRole("tab")[index]!, { key });
    expect(onTabChange.mock.calls).toEqual(expected === undefined ? [] : [[expected]]);
  });

  it("does nothing for keys when every tab is disabled", () => {
    const onTabChange = renderTabs("xxx", "z");
    for (const key of ["ArrowRight", "ArrowLeft", "Home", "End"]) {
      fireEvent.keyDown(screen.getAllByRole("tab")[1]!, { key });
    }
    expect(onTabChange).not.toHaveBeenCalled();
  });

  it("prevents the default of the keys it takes only", () => {
    renderTabs("---", "a");
    const tab = screen.getAllByRole("tab")[0]!;
    expect(fireEvent.keyDown(tab, { key: "End" })).toBe(false);
    expect(fireEvent.keyDown(tab, { key: "Tab" })).toBe(true);
  });

  it("activates a clicked tab unless it is already active", () => {
    const onTabChange = renderTabs("---", "b");
    const tabs = screen.getAllByRole("tab");
    fireEvent.click(tabs[1]!);
    fireEvent.click(tabs[2]!);
    expect(onTabChange.mock.calls).toEqual([["c"]]);
  });
});

describe("Panel layout", () => {
  it("shows a header without tabs untitled, and one with tabs titled with the tabs after it", () => {
    const { container, unmount } = render(() => <Panel header={<span>Explorer</span>}>body</Panel>);
    const header = container.querySelector("header");
    expect(header?.className).toBe("panel-header");
    expect(header?.textContent).toBe("Explorer");
    expect(screen.queryByRole("tablist")).toBeNull();
    unmount();

    render(() => <Panel header={<span>Inspector</span>} tabs={tabsOf("--")} activeTab="a" />);
    const titled = document.querySelector("header");
    expect(titled?.className).toBe("panel-header panel-header-titled");
    expect(titled?.lastElementChild?.getAttribute("role")).toBe("tablist");
    expect(titled?.lastElementChild?.className).toBe("panel-header-tabs panel-header-titled-tabs");
  });

  it("puts the children in the body, reports body clicks and carries the extra and inset classes", () => {
    const onBodyClick = vi.fn();
    const { container } = render(() => (
      <Panel class="explorer" inset onBodyClick={onBodyClick}>
        <p>content</p>
      </Panel>
    ));
    const root = container.firstElementChild!;
    expect(root.className).toBe("panel explorer panel-inset");
    expect(root.querySelector("header, [role=tablist]")).toBeNull();
    const body = root.querySelector(".panel-body")!;
    fireEvent.click(body.querySelector("p")!);
    expect(onBodyClick).toHaveBeenCalledTimes(1);
    expect(onBodyClick.mock.calls[0]?.[0]).toBeInstanceOf(MouseEvent);
  });
});
