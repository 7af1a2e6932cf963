// The project window's right-hand panel: titled after the inspector selection, it shows the one inspector
// that fits, and keeps the open row of a clip's inputs section and the selected input source as one.
import isEqual from "lodash-es/isEqual";
import { createMemo, Match, Show, Switch } from "solid-js";
import type { ClipId, ClipInputId, InstanceId } from "../../backend/protocol/values";
import { Panel } from "../../controls/panel";
import { SourceIcon } from "../../controls/marks/source_icon";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import type { InspectorSelection } from "../selection_model";
import { ChannelInspector } from "./channel_inspector";
import { ClipInspector } from "./clip_inspector";
import { EffectInspector } from "./effect_inspector";
import { inspectorTitle } from "./inspector_model";
import { InstanceInspector } from "./instance_inspector";
import { ModulatorInspector } from "./modulator_inspector";
import { ProjectInspector } from "./project_inspector";
import { isRecord } from "../../platform/narrow";
import "./inspector.css";

export interface InspectorProps {
  selection: InspectorSelection | null;
  onSelect: (selection: InspectorSelection) => void;
}

function loopChild(clip: Clip | undefined): InstanceId | undefined {
  if (clip?.kind !== "loop" || !isRecord(clip.core)) return undefined;
  const child = clip.core["child"];
  return typeof child === "string" && Object.hasOwn(clip.instances, child) ? child : undefined;
}

function InspectorTitleView(props: { selection: InspectorSelection | null }) {
  const document = useDocument();
  const title = () => inspectorTitle(props.selection, document.document);
  return (
    <Show
      when={(() => {
        const found = title();
        return found.type === "modulator" ? found : undefined;
      })()}
      fallback={(() => {
        const found = title();
        return found.type === "text" ? found.text : "";
      })()}
    >
      {(modulator) => (
        <span class="inspector-modulator-header">
          <Show when={modulator().kind}>
            {(kind) => (
              <span class="inspector-modulator-header-icon" aria-hidden="true">
                <SourceIcon kind={kind()} size={16} />
              </span>
            )}
          </Show>
          <span class="inspector-modulator-header-label">{modulator().label}</span>
        </span>
      )}
    </Show>
  );
}

// The clip whose inspector shows: that of a clip selection or of an input source.
function inspectedClip(selection: InspectorSelection | null): ClipId | undefined {
  if (selection?.type === "clip") return selection.id;
  if (selection?.type === "source" && selection.source.type === "input") return selection.clipId;
  return undefined;
}

export function Inspector(props: InspectorProps) {
  const document = useDocument();
  const clipOf = (id: ClipId): Clip | undefined =>
    Object.hasOwn(document.document.clips, id) ? document.document.clips[id] : undefined;
  const openInput = () => {
    const selection = props.selection;
    return selection?.type === "source" && selection.source.type === "input" ? selection.source.input : undefined;
  };
  const instanceOf = (selection: InspectorSelection | null) => {
    if (!selection) return undefined;
    if (
      selection.type === "sequence_stage" ||
      selection.type === "stack_layer" ||
      selection.type === "choice_option" ||
      selection.type === "timeline_item"
    ) {
      const clip = clipOf(selection.clipId);
      return clip && Object.hasOwn(clip.instances, selection.instance)
        ? { clipId: selection.clipId, instance: selection.instance }
        : undefined;
    }
    if (selection.type === "loop_child") {
      const child = loopChild(clipOf(selection.clipId));
      return child === undefined ? undefined : { clipId: selection.clipId, instance: child };
    }
    return undefined;
  };
  const modulatorOf = (selection: InspectorSelection | null) =>
    selection?.type === "source" && selection.source.type === "modulator"
      ? { clipId: selection.clipId, modulator: selection.source.modulator }
      : undefined;
  const channelOf = (selection: InspectorSelection | null) => {
    if (selection?.type !== "channel") return undefined;
    const clip = clipOf(selection.clipId);
    return clip && Object.hasOwn(clip.mixer.channels, selection.channelId) ? selection : undefined;
  };
  const effectOf = (selection: InspectorSelection | null) => {
    if (selection?.type !== "effect") return undefined;
    const clip = clipOf(selection.clipId);
    const channel = clip && Object.hasOwn(clip.mixer.channels, selection.channelId)
      ? clip.mixer.channels[selection.channelId]
      : undefined;
    return channel?.devices.some((device) => device.step === selection.step) ? selection : undefined;
  };
  // The views below take their identifiers once, so each is built again when they change, and only then.
  const same = { equals: isEqual };
  const instance = createMemo(() => instanceOf(props.selection), undefined, same);
  const modulator = createMemo(() => modulatorOf(props.selection), undefined, same);
  const channel = createMemo(() => channelOf(props.selection), undefined, same);
  const effect = createMemo(() => effectOf(props.selection), undefined, same);
  const expand = (clipId: ClipId) => (input: ClipInputId | undefined) =>
    props.onSelect(
      input === undefined ? { type: "clip", id: clipId } : { type: "source", clipId, source: { type: "input", input } },
    );

  return (
    <Panel class="inspector" inset header={<InspectorTitleView selection={props.selection} />}>
      <Switch>
        <Match when={props.selection === null}>
          <div class="empty-state quiet">Select something to inspect</div>
        </Match>
        <Match when={props.selection?.type === "project"}>
          <ProjectInspector />
        </Match>
        <Match when={inspectedClip(props.selection)} keyed>
          {(clipId) => <ClipInspector clipId={clipId} expanded={openInput()} onExpand={expand(clipId)} />}
        </Match>
        <Match when={modulator()} keyed>
          {(found) => <ModulatorInspector clipId={found.clipId} modulatorId={found.modulator} />}
        </Match>
        <Match when={instance()} keyed>
          {(found) => <InstanceInspector clipId={found.clipId} instanceId={found.instance} />}
        </Match>
        <Match when={channel()} keyed>
          {(found) => <ChannelInspector clipId={found.clipId} channelId={found.channelId} />}
        </Match>
        <Match when={effect()} keyed>
          {(found) => <EffectInspector clipId={found.clipId} channelId={found.channelId} step={found.step} />}
        </Match>
      </Switch>
    </Panel>
  );
}
