import { describe, expect, it } from "vitest";
import { playingVoices, spaceAction, type SpacePress } from "../../../src/project/space_key_model";
import { initialProcessState, type VoiceRun } from "../../../src/stores/process/model";
import { engineState } from "../../support/process_builder";

describe("the Space key", () => {
  const run = (playing: boolean): VoiceRun => ({ playing, core: null, channels: {} });

  it("counts a voice as playing unless its own run stopped", () => {
    const state = initialProcessState("p", engineState({ project: "p" }));
    state.voices = { 1: "a", 2: "a", 3: "b", 4: "c" };
    state.clips = {
      a: { instances: { "": { voices: { 1: run(true), 2: run(false) } }, x: { voices: { 2: run(true) } } } },
      // A voice whose clip has no run yet still plays.
      c: { instances: { x: { voices: { 4: run(false) } } } },
    };
    expect(playingVoices(state)).toEqual([1, 3, 4]);
  });

  const press: SpacePress = {
    defaultPrevented: false,
    modified: false,
    repeat: false,
    controlFocused: false,
    engineActive: true,
    playing: [],
    selectedClip: "c",
  };
  it.each([
    ["plays the selected clip", {}, { type: "trigger", clip: "c" }],
    ["stops every playing voice first", { playing: [1, 2] }, { type: "kill", voices: [1, 2] }],
    ["takes a repeat but does nothing", { repeat: true, playing: [1] }, { type: "swallow" }],
    ["takes a repeat with only a selected clip", { repeat: true }, { type: "swallow" }],
    ["leaves a key another handler took", { defaultPrevented: true }, { type: "ignore" }],
    ["leaves a key with a modifier", { modified: true }, { type: "ignore" }],
    ["leaves a key to a focused control", { controlFocused: true, playing: [1] }, { type: "ignore" }],
    ["leaves a key while the engine runs another project", { engineActive: false, playing: [1] }, { type: "ignore" }],
    ["leaves a key with nothing to play or stop", { selectedClip: null }, { type: "ignore" }],
  ])("%s", (_, change, action) => {
    expect(spaceAction({ ...press, ...change })).toEqual(action);
  });
});
