// The icons of clip kinds and folders, shared by every view that shows a kind with an icon (the clip tree,
// menus, thumbnails, headers).
import { createRoot, type JSX } from "solid-js";
import {
  BsArrowRight,
  BsBarChartSteps,
  BsFolderFill,
  BsMusicNoteBeamed,
  BsQuestionLg,
  BsRepeat,
  BsSoundwave,
} from "solid-icons/bs";
import type { IconTypes } from "solid-icons";
import { TbOutlineArrowsSplit2, TbOutlineStack2 } from "solid-icons/tb";
import type { ClipKind } from "../../backend/protocol/values";

export const clipKindIcons: Readonly<Record<ClipKind, IconTypes>> = {
  audio: BsSoundwave,
  sequence: BsArrowRight,
  choice: TbOutlineArrowsSplit2,
  loop: BsRepeat,
  stack: TbOutlineStack2,
  notes: BsMusicNoteBeamed,
  timeline: BsBarChartSteps,
};

export const FolderIcon: IconTypes = BsFolderFill;
export const MissingClipIcon: IconTypes = BsQuestionLg;

// The kind's icon, or none for a kind this front end doesn't know (the back end may be newer).
export function kindIcon(kind: string): IconTypes | undefined {
  return Object.hasOwn(clipKindIcons, kind) ? clipKindIcons[kind as ClipKind] : undefined;
}

// Each icon is drawn once and copied after that: an icon component sets its attributes and parses its
// drawing every time it is made, which a tree of a thousand rows feels.
const drawn = new Map<IconTypes, Element>();

export function iconCopy(Icon: IconTypes): Element {
  let master = drawn.get(Icon);
  if (!master) {
    // Its root lives as long as the page: the master is never shown, only copied.
    master = createRoot(() => (<Icon aria-hidden="true" />) as Element);
    drawn.set(Icon, master);
  }
  return master.cloneNode(true) as Element;
}

// A clip's icon in a row or a menu: its kind's, or the question mark of a clip whose data is missing.
export function clipIcon(kind: string | undefined): JSX.Element | undefined {
  if (kind === undefined) return iconCopy(MissingClipIcon);
  const Icon = kindIcon(kind);
  return Icon ? iconCopy(Icon) : undefined;
}

// Each icon's drawing as a mask of the style sheet: a row shows it as one plain element in the text's colour,
// which a tree of a thousand rows makes far faster than copies of the drawing.
const masks = new Map<IconTypes, string>();
let maskSheet: HTMLStyleElement | undefined;

export function iconMask(Icon: IconTypes): Element {
  let name = masks.get(Icon);
  if (name === undefined) {
    name = `icon-mask-${masks.size}`;
    masks.set(Icon, name);
    const drawing = new XMLSerializer().serializeToString(iconCopy(Icon));
    const url = `url("data:image/svg+xml,${encodeURIComponent(drawing)}")`;
    maskSheet ??= document.head.appendChild(document.createElement("style"));
    maskSheet.append(`.${name} { mask-image: ${url}; }\n`);
  }
  const element = document.createElement("span");
  element.className = `icon-mask ${name}`;
  return element;
}

// The clip's icon as a mask, for rows.
export function clipIconMask(kind: string | undefined): Element | undefined {
  if (kind === undefined) return iconMask(MissingClipIcon);
  const Icon = kindIcon(kind);
  return Icon ? iconMask(Icon) : undefined;
}
