// Reports a content's body start to the frame around it while the content lives.
import { createEffect, onCleanup, useContext } from "solid-js";
import { BodyStartContext } from "./instance_path";

export function reportBodyStart(fraction: () => number | undefined): void {
  const report = useContext(BodyStartContext);
  createEffect(() => report(fraction()));
  onCleanup(() => report(undefined));
}
