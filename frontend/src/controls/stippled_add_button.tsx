// The dashed "add" button of empty lists and racks, with an optional hint under or beside it.
import { type JSX, Show, splitProps } from "solid-js";
import "./stippled_add_button.css";

export type StippledAddButtonProps = Omit<JSX.ButtonHTMLAttributes<HTMLButtonElement>, "class" | "type"> & {
  class?: string;
  type?: "button" | "submit" | "reset";
  hint?: JSX.Element;
  children?: JSX.Element;
};

export function StippledAddButton(props: StippledAddButtonProps) {
  const [own, rest] = splitProps(props, ["class", "children", "type", "hint"]);
  const classes = () =>
    ["stippled-add-button", own.hint !== undefined ? "stippled-add-button-hinted" : "", own.class ?? ""]
      .filter((name) => name !== "")
      .join(" ");
  return (
    <button {...rest} type={own.type ?? "button"} class={classes()}>
      <Show when={own.children !== undefined} fallback={<span class="stippled-add-button-plus">+</span>}>
        {own.children}
      </Show>
      <Show when={own.hint !== undefined}>
        <span class="stippled-add-button-hint">{own.hint}</span>
      </Show>
    </button>
  );
}
