// Callbacks that the project window's layout supplies to open a modulation source or a modulated target for
// inspection. Outside that layout they are absent, and views then offer no way to open either.
import { createContext } from "solid-js";
import type { ClipId, InputPath, Source } from "../../backend/protocol/values";

export type OpenSource = (clip: ClipId, source: Source) => void;
export type OpenTarget = (clip: ClipId, target: InputPath) => void;

export const OpenSourceContext = createContext<OpenSource | undefined>(undefined);
export const OpenTargetContext = createContext<OpenTarget | undefined>(undefined);

// Opens a clip in the project window as the explorer would (instance thumbnails use it).
export type OpenClip = (clip: ClipId) => void;

export const OpenClipContext = createContext<OpenClip | undefined>(undefined);
