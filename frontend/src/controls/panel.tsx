// The framed box every side panel and the clip area sit in: an optional header (a title, tabs, or both)
// above a scrolling body. The active tab is the owner's; the panel only reports choices.
import { For, type JSX, Show } from "solid-js";
import { isTabKey, tabForKey } from "./panel_model";
import "./panel.css";

export interface PanelTab<T> {
  value: T;
  label: JSX.Element;
  disabled?: boolean;
}

export interface PanelProps<T> {
  tabs?: PanelTab<T>[];
  activeTab?: T;
  onTabChange?: (value: T) => void;
  header?: JSX.Element;
  class?: string;
  inset?: boolean;
  onBodyClick?: (event: MouseEvent) => void;
  children?: JSX.Element;
}

function TabList<T>(props: {
  tabs: PanelTab<T>[];
  activeTab: T | undefined;
  onTabChange: ((value: T) => void) | undefined;
  class: string;
}) {
  const activate = (index: number | undefined) => {
    const tab = index === undefined ? undefined : props.tabs[index];
    if (!tab || tab.disabled || tab.value === props.activeTab) return;
    props.onTabChange?.(tab.value);
  };
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    if (!isTabKey(event.key)) return;
    event.preventDefault();
    activate(
      tabForKey(
        props.tabs.map((tab) => tab.disabled === true),
        index,
        event.key,
      ),
    );
  };
  return (
    <div role="tablist" class={props.class}>
      <For each={props.tabs}>
        {(tab, index) => {
          const active = () => tab.value === props.activeTab;
          return (
            <button
              type="button"
              role="tab"
              class="panel-tab"
              classList={{ active: active() }}
              aria-selected={active()}
              tabindex={active() ? 0 : -1}
              disabled={tab.disabled === true}
              aria-disabled={tab.disabled ? true : undefined}
              onClick={() => activate(index())}
              onKeyDown={(event) => onKeyDown(event, index())}
            >
              {tab.label}
            </button>
          );
        }}
      </For>
    </div>
  );
}

export function Panel<T>(props: PanelProps<T>) {
  const tabList = (classes: string) => (
    <Show when={props.tabs}>
      {(tabs) => (
        <TabList tabs={tabs()} activeTab={props.activeTab} onTabChange={props.onTabChange} class={classes} />
      )}
    </Show>
  );
  return (
    <div class={`panel${props.class ? ` ${props.class}` : ""}`} classList={{ "panel-inset": props.inset === true }}>
      <Show when={props.header !== undefined} fallback={tabList("panel-header panel-header-tabs")}>
        <header class="panel-header" classList={{ "panel-header-titled": props.tabs !== undefined }}>
          {props.header}
          {tabList("panel-header-tabs panel-header-titled-tabs")}
        </header>
      </Show>
      <div class="panel-body" onClick={(event) => props.onBodyClick?.(event)}>
        {props.children}
      </div>
    </div>
  );
}
