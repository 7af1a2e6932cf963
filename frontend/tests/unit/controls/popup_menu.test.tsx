import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  closePopupMenu,
  type MenuItemSpec,
  openPopupMenu,
  openPopupMenuFor,
  PopupMenuRoot,
} from "../../../src/controls/popup_menu";

afterEach(() => {
  closePopupMenu();
  cleanup();
  vi.restoreAllMocks();
});

const icon = () => <svg data-testid="icon" />;

describe("PopupMenuRoot markup", () => {
  it("marks up items, checkable items, icons, details, separators and submenu triggers", () => {
    render(() => <PopupMenuRoot />);
    openPopupMenu(10, 10, [
      { type: "item", text: "Plain", action: () => {}, detail: "Ctrl+P", title: "Does plain things" },
      { type: "item", text: "On", action: () => {}, checked: true, icon },
      { type: "item", text: "Off", action: () => {}, checked: false, disabled: true },
      { type: "separator" },
      { type: "submenu", text: "More", items: [{ type: "item", text: "Inner", action: () => {} }] },
    ]);
    const panel = screen.getByRole("menu");
    expect(panel.className).toBe("popup-menu");
    expect(panel.getAttribute("tabindex")).toBe("-1");
    expect(document.activeElement).toBe(panel);

    const plain = screen.getByRole("menuitem", { name: /Plain/ });
    expect(plain.getAttribute("title")).toBe("Does plain things");
    expect(plain.querySelector(".popup-menu-item-detail")?.textContent).toBe("Ctrl+P");
    // Another item has an icon, so this one keeps the icon column empty.
    expect(plain.querySelector(".popup-menu-item-icon")?.childElementCount).toBe(0);

    const on = screen.getByRole("menuitemcheckbox", { name: /On/ });
    expect(on.getAttribute("aria-checked")).toBe("true");
    expect(on.className).toContain("popup-menu-item-checkable");
    expect(on.querySelector(".popup-menu-item-check")?.className).toContain("popup-menu-item-checked");
    expect(on.querySelector(".popup-menu-item-icon svg")).not.toBeNull();
    const off = screen.getByRole("menuitemcheckbox", { name: /Off/ });
    expect(off.getAttribute("aria-checked")).toBe("false");
    expect(off.getAttribute("aria-disabled")).toBe("true");
    expect(off.querySelector(".popup-menu-item-checked")).toBeNull();

    expect(screen.getByRole("separator").className).toBe("popup-menu-separator");
    const trigger = screen.getByRole("menuitem", { name: /More/ });
    expect(trigger.getAttribute("aria-haspopup")).toBe("menu");
    expect(trigger.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(trigger);
    expect(trigger.getAttribute("aria-expanded")).toBe("true");
    expect(document.querySelector(".popup-menu-submenu-panel")?.textContent).toBe("Inner");
    fireEvent.click(trigger);
    expect(document.querySelector(".popup-menu-submenu-panel")).toBeNull();
  });

  it("gives a panel without icons no icon column", () => {
    render(() => <PopupMenuRoot />);
    openPopupMenu(10, 10, [{ type: "item", text: "Plain", action: () => {} }]);
    expect(document.querySelector(".popup-menu-item-icon")).toBeNull();
  });
});

describe("choosing", () => {
  it("closes before the action runs, ignores disabled items and logs failed actions", async () => {
    render(() => <PopupMenuRoot />);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: string[] = [];
    const menuShown = () => document.querySelector(".popup-menu") !== null;
    const items: MenuItemSpec[] = [
      { type: "item", text: "Sync", action: () => seen.push(`open: ${menuShown()}`) },
      { type: "item", text: "Off", action: () => seen.push("off"), disabled: true },
      {
        type: "item",
        text: "Throws",
        action: () => {
          throw new Error("thrown");
        },
      },
      { type: "item", text: "Rejects", action: () => Promise.reject(new Error("rejected")) },
    ];
    const choose = (name: string) => {
      openPopupMenu(0, 0, items);
      fireEvent.click(screen.getByRole("menuitem", { name }));
    };
    choose("Sync");
    choose("Off");
    expect(document.querySelector(".popup-menu")).not.toBeNull();
    choose("Throws");
    choose("Rejects");
    await Promise.resolve();
    expect(seen).toEqual(["open: false"]);
    expect(error.mock.calls.map(([logged]) => (logged as Error).message)).toEqual(["thrown", "rejected"]);
  });

  it("replaces an open menu with a fresh one that returns the focus to where it was before the first", () => {
    render(() => (
      <>
        <button>Opener</button>
        <PopupMenuRoot />
      </>
    ));
    const opener = screen.getByRole("button", { name: "Opener" });
    opener.focus();
    const search = { placeholder: "Find", noResults: "None", results: () => [] };
    openPopupMenu(0, 0, [{ type: "item", text: "A", action: () => {} }], { search });
    const field = screen.getByPlaceholderText("Find") as HTMLInputElement;
    fireEvent.input(field, { target: { value: "zz" } });
    expect(screen.getByText("None").className).toBe("popup-menu-empty");

    openPopupMenu(0, 0, [{ type: "item", text: "B", action: () => {} }], { search });
    expect((screen.getByPlaceholderText("Find") as HTMLInputElement).value).toBe("");
    expect(screen.getByRole("menuitem").textContent).toBe("B");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(document.querySelector(".popup-menu-overlay")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("opens a keyboard context menu below its element and a pointer's at the pointer", () => {
    render(() => (
      <>
        <button onContextMenu={(event) => openPopupMenuFor(event, [{ type: "item", text: "A", action: () => {} }])}>
          Target
        </button>
        <PopupMenuRoot />
      </>
    ));
    const target = screen.getByRole("button", { name: "Target" });
    vi.spyOn(target, "getBoundingClientRect").mockReturnValue(new DOMRect(30, 40, 100, 20));
    const at = () => {
      const panel = screen.getByRole("menu");
      return [panel.style.left, panel.style.top];
    };
    // jsdom lays nothing out: the panel's size is 0, so the window's margin is the only clamp.
    fireEvent.contextMenu(target, { clientX: 0, clientY: 0 });
    expect(at()).toEqual(["30px", "60px"]);
    fireEvent.contextMenu(target, { clientX: 200, clientY: 150 });
    expect(at()).toEqual(["200px", "150px"]);
  });
});

describe("hover and keys", () => {
  const nested: MenuItemSpec[] = [
    { type: "item", text: "Plain", action: () => {} },
    { type: "submenu", text: "More", items: [{ type: "item", text: "Inner", action: () => {} }] },
  ];
  const submenuOpen = () => document.querySelector(".popup-menu-submenu-panel") !== null;

  it("ignores hover until the pointer moves, then reacts once per entry of the pointer", () => {
    render(() => <PopupMenuRoot />);
    fireEvent.mouseMove(window, { clientX: 20, clientY: 20 });
    openPopupMenu(10, 10, nested);
    const trigger = screen.getByRole("menuitem", { name: /More/ });
    const plain = screen.getByRole("menuitem", { name: /Plain/ });
    const layer = document.querySelector(".popup-menu-overlay")!;

    fireEvent.mouseMove(trigger, { clientX: 20, clientY: 20 });
    expect(submenuOpen()).toBe(false);
    expect(layer.classList.contains("popup-menu-pointer-still")).toBe(true);

    fireEvent.mouseMove(trigger, { clientX: 21, clientY: 20 });
    expect(layer.classList.contains("popup-menu-pointer-still")).toBe(false);
    expect(submenuOpen()).toBe(true);
    // Closed by a click, it stays closed while the pointer stays on the trigger.
    fireEvent.click(trigger);
    fireEvent.mouseMove(trigger, { clientX: 22, clientY: 20 });
    expect(submenuOpen()).toBe(false);
    fireEvent.mouseLeave(trigger);
    fireEvent.mouseMove(trigger, { clientX: 23, clientY: 20 });
    expect(submenuOpen()).toBe(true);

    fireEvent.mouseMove(plain, { clientX: 23, clientY: 5 });
    expect(submenuOpen()).toBe(false);
  });

  it("goes from the first item up to the search field, and Enter there chooses only while searching", () => {
    render(() => <PopupMenuRoot />);
    const chosen: string[] = [];
    const items: MenuItemSpec[] = [
      { type: "item", text: "Off", action: () => chosen.push("Off"), disabled: true },
      { type: "item", text: "First", action: () => chosen.push("First") },
    ];
    openPopupMenu(0, 0, items, { search: { placeholder: "Find", noResults: "None", results: () => items } });
    const field = screen.getByPlaceholderText("Find") as HTMLInputElement;
    fireEvent.keyDown(field, { key: "Enter" });
    expect(chosen).toEqual([]);
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(document.activeElement?.textContent).toBe("First");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    expect(document.activeElement).toBe(field);

    fireEvent.input(field, { target: { value: " f " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(chosen).toEqual(["First"]);
    expect(document.querySelector(".popup-menu-overlay")).toBeNull();
  });
});
