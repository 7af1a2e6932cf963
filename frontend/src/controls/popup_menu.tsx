// The window's one popup menu: context and add menus drawn by the page, with submenus, an optional search,
// checkable items and keyboard navigation. Views open it through `openPopupMenu`/`openPopupMenuFor`; the
// window mounts `PopupMenuRoot` once.
import { createSignal, For, type JSX, onCleanup, onMount, Show } from "solid-js";
import {
  menuPositionFor,
  nextEnabled,
  placeAtPoint,
  placeBesideTrigger,
  type Point,
  typesCharacter,
} from "./popup_menu_model";
import "./popup_menu.css";

export type MenuItemSpec =
  | {
      type: "item";
      text: string;
      action: () => unknown;
      icon?: () => JSX.Element;
      detail?: string;
      title?: string;
      disabled?: boolean;
      // true or false makes the item checkable; absent makes it a plain item.
      checked?: boolean;
    }
  | { type: "submenu"; text: string; items: MenuItemSpec[]; icon?: () => JSX.Element }
  | { type: "separator" };

export interface MenuSearch {
  placeholder: string;
  results: (query: string) => MenuItemSpec[];
  noResults: string;
}

export interface PopupMenuOptions {
  search?: MenuSearch;
}

interface OpenMenu {
  at: Point;
  items: MenuItemSpec[];
  search: MenuSearch | undefined;
  // Where the focus goes back when the menu closes.
  returnFocus: Element | null;
}

const [openMenu, setOpenMenu] = createSignal<OpenMenu | undefined>(undefined);

// The client position of the window's last mouse move or press, recorded while a PopupMenuRoot is mounted.
let lastPointer: Point | undefined;

export function openPopupMenu(x: number, y: number, items: MenuItemSpec[], options: PopupMenuOptions = {}): void {
  // A menu replacing another returns the focus to where it was before the first.
  const returnFocus = openMenu()?.returnFocus ?? document.activeElement;
  setOpenMenu({ at: { x, y }, items, search: options.search, returnFocus });
}

// The position rule of `openPopupMenuFor`, for views that open the menu later.
export function popupMenuPosition(event: MouseEvent): Point {
  const target = event.currentTarget instanceof Element ? event.currentTarget.getBoundingClientRect() : undefined;
  return menuPositionFor({ x: event.clientX, y: event.clientY }, target);
}

export function openPopupMenuFor(event: MouseEvent, items: MenuItemSpec[], options: PopupMenuOptions = {}): void {
  const at = popupMenuPosition(event);
  openPopupMenu(at.x, at.y, items, options);
}

export function closePopupMenu(): void {
  const menu = openMenu();
  if (!menu) return;
  setOpenMenu(undefined);
  const focus = menu.returnFocus;
  if (focus instanceof HTMLElement && focus !== document.body && focus.isConnected) {
    focus.focus({ preventScroll: true });
  }
}

export function PopupMenuRoot() {
  const record = (event: MouseEvent) => {
    lastPointer = { x: event.clientX, y: event.clientY };
  };
  window.addEventListener("mousemove", record, true);
  window.addEventListener("mousedown", record, true);
  onCleanup(() => {
    window.removeEventListener("mousemove", record, true);
    window.removeEventListener("mousedown", record, true);
    setOpenMenu(undefined);
  });
  return (
    <Show when={openMenu()} keyed>
      {(menu) => <MenuLayer menu={menu} />}
    </Show>
  );
}

// One panel of the open chain: the root panel, then each open submenu of the panel before it.
interface PanelLevel {
  items: MenuItemSpec[];
  search: MenuSearch | undefined;
  at: Point | undefined;
  trigger: HTMLElement | undefined;
  // The entry of the panel before that opened this one.
  fromEntry: number;
}

function runAction(item: Extract<MenuItemSpec, { type: "item" }>): void {
  closePopupMenu();
  try {
    const result = item.action();
    if (result instanceof Promise) result.catch((error: unknown) => console.error(error));
  } catch (error) {
    console.error(error);
  }
}

function MenuLayer(props: { menu: OpenMenu }) {
  const openedAt = lastPointer;
  const [pointerMoved, setPointerMoved] = createSignal(false);
  const [levels, setLevels] = createSignal<PanelLevel[]>([
    { items: props.menu.items, search: props.menu.search, at: props.menu.at, trigger: undefined, fromEntry: -1 },
  ]);
  const placers = new Set<() => void>();

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    closePopupMenu();
  };
  const onResize = () => placers.forEach((place) => place());
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("resize", onResize);
  onCleanup(() => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("resize", onResize);
  });

  const onLayerMouseMove = (event: MouseEvent) => {
    if (pointerMoved()) return;
    if (!openedAt || event.clientX !== openedAt.x || event.clientY !== openedAt.y) setPointerMoved(true);
  };
  let layer!: HTMLDivElement;
  onMount(() => layer.addEventListener("mousemove", onLayerMouseMove, true));

  const closeSubmenuOf = (level: number) => setLevels((all) => all.slice(0, level + 1));
  const openSubmenuOf = (level: number, entry: number, items: MenuItemSpec[], trigger: HTMLElement) =>
    setLevels((all) => [
      ...all.slice(0, level + 1),
      { items, search: undefined, at: undefined, trigger, fromEntry: entry },
    ]);

  return (
    <div
      ref={layer}
      class="popup-menu-overlay"
      classList={{ "popup-menu-pointer-still": !pointerMoved() }}
      onMouseDown={(event) => {
        if (event.target === layer) closePopupMenu();
      }}
      onContextMenu={(event) => {
        if (event.target !== layer) return;
        event.preventDefault();
        closePopupMenu();
      }}
    >
      <For each={levels()}>
        {(panel, level) => (
          <MenuPanel
            panel={panel}
            submenuEntry={() => levels()[level() + 1]?.fromEntry}
            pointerMoved={pointerMoved}
            placers={placers}
            onOpenSubmenu={(entry, items, trigger) => openSubmenuOf(level(), entry, items, trigger)}
            onCloseSubmenu={() => closeSubmenuOf(level())}
            onCloseSelf={() => {
              closeSubmenuOf(level() - 1);
              panel.trigger?.focus({ preventScroll: true });
            }}
          />
        )}
      </For>
    </div>
  );
}

interface MenuPanelProps {
  panel: PanelLevel;
  // The entry of this panel whose submenu is open, if any.
  submenuEntry: () => number | undefined;
  pointerMoved: () => boolean;
  placers: Set<() => void>;
  onOpenSubmenu: (entry: number, items: MenuItemSpec[], trigger: HTMLElement) => void;
  onCloseSubmenu: () => void;
  onCloseSelf: () => void;
}

function MenuPanel(props: MenuPanelProps) {
  const search = props.panel.search;
  const isSubmenu = props.panel.trigger !== undefined;
  const [query, setQuery] = createSignal("");
  const searching = () => query().trim() !== "";
  const entries = () => (search && searching() ? search.results(query().trim()) : props.panel.items);
  const reservesIcon = () => entries().some((entry) => entry.type !== "separator" && entry.icon !== undefined);
  let panel!: HTMLDivElement;
  let searchField: HTMLInputElement | undefined;

  const place = () => {
    // offset sizes ignore the opening animation's scale.
    const size = { width: panel.offsetWidth, height: panel.offsetHeight };
    const window = { width: globalThis.innerWidth, height: globalThis.innerHeight };
    const trigger = props.panel.trigger;
    const at = trigger
      ? placeBesideTrigger(
          trigger.getBoundingClientRect(),
          size,
          // The border too, so that the first item, not the panel's edge, lines up with the trigger.
          panel.clientTop + (parseFloat(getComputedStyle(panel).paddingTop) || 0),
          window,
        )
      : placeAtPoint(props.panel.at ?? { x: 0, y: 0 }, size, window);
    panel.style.left = `${at.x}px`;
    panel.style.top = `${at.y}px`;
  };
  props.placers.add(place);
  onCleanup(() => props.placers.delete(place));
  onMount(() => {
    // Filtering never makes the searchable panel narrower than it opened.
    if (search) panel.style.minWidth = `${panel.offsetWidth}px`;
    place();
    (searchField ?? panel).focus({ preventScroll: true });
  });

  const itemButtons = () => [...panel.querySelectorAll<HTMLElement>(":scope > .popup-menu-item")];
  const isEnabled = (button: HTMLElement) => button.getAttribute("aria-disabled") !== "true";
  const focusItem = (index: number | undefined) => {
    if (index !== undefined) itemButtons()[index]?.focus({ preventScroll: true });
  };

  const onPanelKeyDown = (event: KeyboardEvent) => {
    const buttons = itemButtons();
    const enabled = buttons.map(isEnabled);
    if (event.target === searchField) {
      if (event.key === "ArrowDown") {
        event.preventDefault();
        focusItem(nextEnabled(enabled, -1, 1));
      } else if (event.key === "Enter" && searching()) {
        event.preventDefault();
        const first = entries().find((entry) => entry.type === "item" && !entry.disabled);
        if (first?.type === "item") runAction(first);
      }
      return;
    }
    const current = buttons.indexOf(event.target as HTMLElement);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (event.key === "ArrowUp" && searchField && current >= 0 && current === nextEnabled(enabled, -1, 1)) {
        searchField.focus();
        return;
      }
      focusItem(nextEnabled(enabled, current, event.key === "ArrowDown" ? 1 : -1));
    } else if (event.key === "ArrowLeft" && isSubmenu) {
      event.preventDefault();
      props.onCloseSelf();
    } else if (searchField && typesCharacter(event)) {
      // Not prevented: the character lands in the field that now has the focus.
      searchField.focus();
    }
  };

  const onSearchInput = (text: string) => {
    setQuery(text);
    props.onCloseSubmenu();
    requestAnimationFrame(() => {
      if (panel.isConnected) place();
    });
  };

  return (
    <div
      ref={panel}
      role="menu"
      tabindex="-1"
      class="popup-menu"
      classList={{ "popup-menu-submenu-panel": isSubmenu, "popup-menu-searchable": search !== undefined }}
      onKeyDown={onPanelKeyDown}
    >
      <Show when={search}>
        {(config) => (
          <input
            ref={searchField}
            class="popup-menu-search"
            type="text"
            spellcheck={false}
            placeholder={config().placeholder}
            value={query()}
            onInput={(event) => onSearchInput(event.currentTarget.value)}
          />
        )}
      </Show>
      <Show when={search && searching() && entries().length === 0}>
        <div class="popup-menu-empty">{search?.noResults}</div>
      </Show>
      <For each={entries()}>
        {(entry, index) => (
          <MenuEntry
            entry={entry}
            reservesIcon={reservesIcon()}
            expanded={props.submenuEntry() === index()}
            pointerMoved={props.pointerMoved}
            onEnterPlain={props.onCloseSubmenu}
            onOpenSubmenu={(items, trigger) => props.onOpenSubmenu(index(), items, trigger)}
            onToggleSubmenu={(items, trigger) =>
              props.submenuEntry() === index() ? props.onCloseSubmenu() : props.onOpenSubmenu(index(), items, trigger)
            }
          />
        )}
      </For>
    </div>
  );
}

interface MenuEntryProps {
  entry: MenuItemSpec;
  reservesIcon: boolean;
  expanded: boolean;
  pointerMoved: () => boolean;
  onEnterPlain: () => void;
  onOpenSubmenu: (items: MenuItemSpec[], trigger: HTMLElement) => void;
  onToggleSubmenu: (items: MenuItemSpec[], trigger: HTMLElement) => void;
}

function EntryIcon(props: { icon: (() => JSX.Element) | undefined; reserve: boolean }) {
  return (
    <Show when={props.icon || props.reserve}>
      <span class="popup-menu-item-icon">{props.icon?.()}</span>
    </Show>
  );
}

function MenuEntry(props: MenuEntryProps) {
  // Hover reacts once per entry of the pointer, and only after the pointer has moved since the menu opened.
  let reacted = false;
  const hover = (react: () => void) => () => {
    if (reacted || !props.pointerMoved()) return;
    reacted = true;
    react();
  };
  const entry = props.entry;
  if (entry.type === "separator") return <div class="popup-menu-separator" role="separator" />;
  if (entry.type === "submenu") {
    let trigger!: HTMLButtonElement;
    const open = () => {
      props.onOpenSubmenu(entry.items, trigger);
      requestAnimationFrame(() => {
        const panels = document.querySelectorAll<HTMLElement>(".popup-menu");
        const submenu = panels[panels.length - 1];
        const first = [...(submenu?.querySelectorAll<HTMLElement>(":scope > .popup-menu-item") ?? [])].find(
          (button) => button.getAttribute("aria-disabled") !== "true",
        );
        first?.focus({ preventScroll: true });
      });
    };
    return (
      <button
        ref={trigger}
        type="button"
        role="menuitem"
        class="popup-menu-item popup-menu-submenu-trigger"
        aria-haspopup="menu"
        aria-expanded={props.expanded}
        onClick={() => props.onToggleSubmenu(entry.items, trigger)}
        onMouseMove={hover(() => {
          if (!props.expanded) props.onOpenSubmenu(entry.items, trigger);
        })}
        onMouseLeave={() => (reacted = false)}
        onKeyDown={(event) => {
          if (event.key === "ArrowRight" || event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            event.stopPropagation();
            open();
          }
        }}
      >
        <EntryIcon icon={entry.icon} reserve={props.reservesIcon} />
        <span class="popup-menu-item-text">{entry.text}</span>
        <span class="popup-menu-submenu-arrow" />
      </button>
    );
  }
  const checkable = entry.checked !== undefined;
  return (
    <button
      type="button"
      role={checkable ? "menuitemcheckbox" : "menuitem"}
      class="popup-menu-item"
      classList={{ "popup-menu-item-checkable": checkable }}
      aria-checked={checkable ? entry.checked : undefined}
      aria-disabled={entry.disabled ? true : undefined}
      title={entry.title}
      onClick={() => {
        if (!entry.disabled) runAction(entry);
      }}
      onMouseMove={hover(props.onEnterPlain)}
      onMouseLeave={() => (reacted = false)}
    >
      <Show when={checkable}>
        <span class="popup-menu-item-check" classList={{ "popup-menu-item-checked": entry.checked === true }} />
      </Show>
      <EntryIcon icon={entry.icon} reserve={props.reservesIcon} />
      <span class="popup-menu-item-text">{entry.text}</span>
      <Show when={entry.detail}>
        <span class="popup-menu-item-detail">{entry.detail}</span>
      </Show>
    </button>
  );
}
