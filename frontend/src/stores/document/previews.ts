// Input values and modulation depths being dragged: the audio engine already plays them through preview
// commands, and the views show them, while the document stays unchanged until release.
import { createStore, produce } from "solid-js/store";
import { sendCommand } from "../../backend/client";
import type { PreviewPhase } from "../../backend/protocol/command";
import type { ClipId, InputPath, Source } from "../../backend/protocol/values";

export interface PreviewState {
  // By `inputKey`.
  inputs: Record<string, number>;
  // By `depthKey`.
  depths: Record<string, number>;
}

// Only a value of a type this code does not know reaches it, such as a newer protocol's.
function describeUnhandled(value: never): string {
  return JSON.stringify(value);
}

function pathParts(path: InputPath): string[] {
  switch (path.type) {
    case "core_input":
      return ["core_input", path.input];
    case "instance_input":
      return ["instance_input", path.instance, path.input];
    case "instance_context":
      return ["instance_context", path.instance, path.context];
    case "device_param":
      return ["device_param", path.channel, path.step, path.param];
    case "modulator_param":
      return ["modulator_param", path.modulator, path.param];
    default:
      throw new Error(`unhandled input path: ${describeUnhandled(path)}`);
  }
}

function sourceIdentifier(source: Source): string {
  switch (source.type) {
    case "input":
      return source.input;
    case "modulator":
      return source.modulator;
    case "context":
      return source.context;
    default:
      throw new Error(`unhandled source: ${describeUnhandled(source)}`);
  }
}

export function inputKey(clip: ClipId, path: InputPath): string {
  return JSON.stringify([clip, ...pathParts(path)]);
}

export function depthKey(clip: ClipId, path: InputPath, source: Source): string {
  return JSON.stringify([clip, source.type, sourceIdentifier(source), ...pathParts(path)]);
}

export interface Previews extends Readonly<PreviewState> {
  inputValue(clip: ClipId, path: InputPath): number | undefined;
  depth(clip: ClipId, path: InputPath, source: Source): number | undefined;
  applyInputPhase(clip: ClipId, path: InputPath, phase: PreviewPhase): void;
  applyDepthPhase(clip: ClipId, path: InputPath, source: Source, phase: PreviewPhase): void;
  clearInput(clip: ClipId, path: InputPath): void;
  clearDepth(clip: ClipId, path: InputPath, source: Source): void;
}

export function createPreviews(): Previews {
  const [state, setState] = createStore<PreviewState>({ inputs: {}, depths: {} });

  function remove(group: keyof PreviewState, key: string): void {
    if (!Object.hasOwn(state[group], key)) return;
    setState(
      group,
      produce((entries) => {
        delete entries[key];
      }),
    );
  }

  function apply(group: keyof PreviewState, key: string, phase: PreviewPhase): void {
    switch (phase.type) {
      case "move":
        setState(group, key, phase.value);
        return;
      case "cancel":
        remove(group, key);
        return;
      default:
        throw new Error(`unhandled preview phase: ${describeUnhandled(phase)}`);
    }
  }

  return {
    inputs: state.inputs,
    depths: state.depths,
    inputValue: (clip, path) => state.inputs[inputKey(clip, path)],
    depth: (clip, path, source) => state.depths[depthKey(clip, path, source)],
    applyInputPhase: (clip, path, phase) => apply("inputs", inputKey(clip, path), phase),
    applyDepthPhase: (clip, path, source, phase) => apply("depths", depthKey(clip, path, source), phase),
    clearInput: (clip, path) => remove("inputs", inputKey(clip, path)),
    clearDepth: (clip, path, source) => remove("depths", depthKey(clip, path, source)),
  };
}

// The preview commands of the document context: the store first, so the view follows the pointer at once,
// then the audio engine. A refused command is silent, as every engine command is.
export async function previewInputValue(
  previews: Previews,
  clip: ClipId,
  target: InputPath,
  phase: PreviewPhase,
): Promise<void> {
  previews.applyInputPhase(clip, target, phase);
  await sendCommand({ scope: "audio_engine", command: { action: "preview_input_value", clip, target, phase } });
}

export async function previewModulationDepth(
  previews: Previews,
  clip: ClipId,
  source: Source,
  target: InputPath,
  phase: PreviewPhase,
): Promise<void> {
  previews.applyDepthPhase(clip, target, source, phase);
  await sendCommand({
    scope: "audio_engine",
    command: { action: "preview_modulation_depth", clip, source, target, phase },
  });
}
