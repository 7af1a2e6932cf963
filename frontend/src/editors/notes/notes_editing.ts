// The notes roll's editing: the sounding preview, selection, creating, moving and copying, resizing,
// velocity, deleting, the body flags and select-all. While the pointer moves a gesture only holds values in
// the notes model; its release sends one mutation or transaction. UI thread only.
import { type Accessor, batch, onCleanup } from "solid-js";
import { MutationFailed } from "../../backend/client";
import type { ClipId, NoteId } from "../../backend/protocol/values";
import { onSelectAll } from "../../app/clipboard_routing";
import { newNoteId } from "../../stores/document/identifiers";
import { useProcess } from "../../stores/process/process_context";
import type { BeatViewport } from "../common/beat_viewport";
import { marqueeSelect } from "../common/marquee_select";
import { type DragReport, DragPhase, trackPointerDrag } from "../common/pointer_drag";
import { snapFloor, snapMagnetic, snapStep } from "../common/snap_setting";
import type { Note } from "../models/cores";
import type { useNotesCore } from "../models/notes_core";
import type { NotesViewState } from "./notes";
import {
  clampPitch,
  hasMovedNotes,
  isDoubleClick,
  marqueeHits,
  movedPlacement,
  newNoteVelocity,
  pitchOffset,
  type Press,
  resizedLength,
  resizedStart,
  selectionAtPress,
  selectionForHandle,
  toggled,
  unsnappedNoteLength,
  velocityAt,
  velocityPreviewInterval,
} from "./notes_editing_model";
import { yToPitch } from "./notes_model";

export const dragCopyClass = "notes-drag-copy";

export interface NotesEditingOptions {
  clip: ClipId;
  core: ReturnType<typeof useNotesCore>;
  view: NotesViewState;
  viewport: Pick<BeatViewport, "beatToX" | "xToBeat" | "shift">;
  selected: Accessor<ReadonlySet<NoteId>>;
  setSelected(ids: Set<NoteId>): void;
  grid(): HTMLElement;
  velocityArea(): HTMLElement;
}

// A refusal drops what the gesture held, so the roll shows the document again; other failures are faults.
function reportFailure(what: string): (error: unknown) => void {
  return (error) => {
    if (!(error instanceof MutationFailed)) console.error(`Could not ${what}:`, error);
  };
}

const isPrimary = (event: PointerEvent) => event.button === 0;

export function createNotesEditing(options: NotesEditingOptions) {
  const { core, view, viewport } = options;
  const { actions } = core;
  const process = useProcess();

  // One sounding preview a roll.
  let sounding: { key: number; pitch: number; velocity: number } | undefined;
  function sound(pitch: number, velocity: number): void {
    if (sounding && sounding.pitch === pitch && sounding.velocity === velocity) return;
    silence();
    const key = process.actions.previewNoteOn(options.clip, pitch, velocity);
    sounding = { key, pitch, velocity };
    view.setSoundingPitch(pitch);
  }
  function silence(): void {
    if (!sounding) return;
    void process.actions.previewNoteOff(options.clip, sounding.key);
    sounding = undefined;
    view.setSoundingPitch(undefined);
  }

  // The gesture under way: `stop` ends its pointer tracking without an End report, `cancel` drops what it
  // holds. A new press, or closing the roll, abandons it.
  let active: { stop(): void; cancel(): void } | undefined;
  function abandon(): void {
    const gesture = active;
    active = undefined;
    gesture?.stop();
    gesture?.cancel();
  }
  function track(
    event: PointerEvent,
    element: Element,
    receive: (report: DragReport) => void,
    cancel: () => void = () => {},
  ): void {
    abandon();
    const gesture = { stop: () => {}, cancel };
    active = gesture;
    gesture.stop = trackPointerDrag(event, element, (report) => {
      if (report.phase === DragPhase.End && active === gesture) active = undefined;
      receive(report);
    });
  }

  const axis = () => ({ beatToX: viewport.beatToX, pixelsPerBeat: view.pixelsPerBeat() });
  const beatsOf = (deltaX: number) => deltaX / view.pixelsPerBeat();

  // The shown notes of the given ids, as they stand at a press.
  function notesOf(ids: ReadonlySet<NoteId>): Note[] {
    return core.selectors.notes().filter((note) => ids.has(note.id));
  }
  function noteOf(id: NoteId): Note | undefined {
    return core.selectors.notes().find((note) => note.id === id);
  }

  function pressKey(event: PointerEvent): void {
    const key = (event.target as Element).closest<HTMLElement>(".notes-key");
    if (!key || !isPrimary(event)) return;
    abandon();
    sound(Number(key.dataset.pitch), newNoteVelocity);
    silenceOnRelease(event, key);
  }

  // The preview sounding now lasts while the pointer is held.
  function silenceOnRelease(event: PointerEvent, element: Element): void {
    track(
      event,
      element,
      (report) => {
        if (report.phase === DragPhase.End) silence();
      },
      silence,
    );
  }

  // The last press on the empty grid, for telling a double click.
  let remembered: Press | undefined;
  // The notes under the last two presses on the grid (none for the empty grid). The pointer is captured on
  // the grid, so a double click's own target is the grid; the presses tell which note it was on.
  let pressedNotes: [NoteId | undefined, NoteId | undefined] = [undefined, undefined];

  function pressGrid(event: PointerEvent): void {
    // Before anything sounds: what the old gesture drops includes its preview.
    abandon();
    const noteElement = (event.target as Element).closest<HTMLElement>(".notes-note");
    pressedNotes = [pressedNotes[1], noteElement?.dataset.note];
    if (noteElement) {
      pressNote(event, noteElement);
      return;
    }
    if (!isPrimary(event)) return;
    event.preventDefault();
    const press = { time: performance.now(), x: event.clientX, y: event.clientY };
    if (isDoubleClick(remembered, press)) {
      remembered = undefined;
      create(event);
      return;
    }
    remembered = press;
    const cancel = marqueeSelect(event, options.grid(), {
      selected: options.selected,
      setSelected: options.setSelected,
      hits: (rect) => marqueeHits(core.selectors.notes(), rect, axis(), view.rowHeight()),
      show(rect) {
        if (rect) remembered = undefined;
        view.setMarquee(rect);
      },
    });
    active = { stop: cancel, cancel: () => {} };
  }

  function create(event: PointerEvent): void {
    const grid = options.grid();
    const box = grid.getBoundingClientRect();
    const start = snapFloor(viewport.xToBeat(event.clientX - box.left), event.shiftKey);
    const pitch = clampPitch(yToPitch(event.clientY - box.top, view.rowHeight()));
    const length = snapStep(false) || unsnappedNoteLength;
    actions
      .insert(start, length, pitch, newNoteVelocity)
      .then((id) => options.setSelected(new Set([id])), reportFailure("add the note"));
    sound(pitch, newNoteVelocity);
    silenceOnRelease(event, grid);
  }

  function pressNote(event: PointerEvent, element: HTMLElement): void {
    const id = element.dataset.note;
    const note = id === undefined ? undefined : noteOf(id);
    if (!note) return;
    const handle = (event.target as Element).closest(".notes-note-resize");
    if (handle?.classList.contains("notes-note-resize-start")) resizeStart(event, note);
    else if (handle) resizeEnd(event, note);
    else moveNotes(event, note);
  }

  function moveNotes(event: PointerEvent, grabbed: Note): void {
    const audible = isPrimary(event);
    const atPress = selectionAtPress(options.selected(), grabbed.id, event.shiftKey);
    if (!options.selected().has(grabbed.id)) options.setSelected(atPress.selected);
    const base = notesOf(atPress.selected);
    const grabbedIndex = base.findIndex((note) => note.id === grabbed.id);
    let copies: Note[] | undefined;
    let moved = false;
    let offset = { x: 0, y: 0 };
    let shift = event.shiftKey;
    let copy = false;
    const setCopy = (value: boolean) => {
      copy = value;
      document.documentElement.classList.toggle(dragCopyClass, value);
    };
    setCopy(event.altKey);
    if (audible) sound(grabbed.pitch, grabbed.velocity);

    // Every base note by the same offsets, the grabbed one snapping for the group.
    function apply(): void {
      const pixelsPerBeat = view.pixelsPerBeat();
      const start = grabbed.start_beats;
      const beatOffset = snapMagnetic(start + beatsOf(offset.x), shift, pixelsPerBeat) - start;
      const rows = pitchOffset(offset.y, view.rowHeight());
      const ids = copies?.map((note) => note.id) ?? base.map(() => newNoteId());
      const placed = base.map((note, index) => ({
        ...note,
        ...movedPlacement(note, beatOffset, rows),
        id: ids[index] as NoteId,
      }));
      if (!copies) {
        batch(() => {
          actions.showMany(placed);
          view.setDragSources(new Set(base.map((note) => note.id)));
          options.setSelected(new Set(ids));
        });
      } else {
        const changes = placed.map((note) => ({ note: note.id, startBeats: note.start_beats, pitch: note.pitch }));
        void actions.moveMany(changes, "move");
      }
      copies = placed;
      const grabbedCopy = placed[grabbedIndex];
      if (audible && grabbedCopy) sound(grabbedCopy.pitch, grabbedCopy.velocity);
    }

    const onKey = (key: KeyboardEvent) => {
      if (key.repeat || (key.key !== "Alt" && key.key !== "Shift")) return;
      const down = key.type === "keydown";
      if (key.key === "Alt") setCopy(down);
      else shift = down;
      if (moved) apply();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keyup", onKey);
    const finish = () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("keyup", onKey);
      setCopy(false);
      view.setDragSources(new Set<NoteId>());
      silence();
    };

    track(
      event,
      options.grid(),
      (report) => {
        if (report.phase === DragPhase.Start) return;
        shift = report.event.shiftKey;
        if (report.event.altKey !== copy) setCopy(report.event.altKey);
        if (!moved && hasMovedNotes(report.deltaX, report.deltaY)) moved = true;
        if (moved) {
          offset = { x: report.deltaX, y: report.deltaY };
          apply();
        }
        if (report.phase !== DragPhase.End) return;
        const shown = copies;
        batch(() => {
          if (!shown) {
            if (atPress.deselectOnClick) options.setSelected(toggled(options.selected(), grabbed.id));
          } else if (copy) {
            actions.insertMany(shown).catch(reportFailure("duplicate the notes"));
          } else {
            actions.dropMany(shown.map((note) => note.id));
            const changes = shown.map((note, index) => ({
              note: (base[index] as Note).id,
              startBeats: note.start_beats,
              pitch: note.pitch,
            }));
            actions.moveMany(changes, "commit").catch(reportFailure("move the notes"));
            options.setSelected(new Set(base.map((note) => note.id)));
          }
          finish();
        });
      },
      () => {
        if (copies) actions.dropMany(copies.map((note) => note.id));
        finish();
      },
    );
  }

  // The selection a handle works on, with its notes as they stand at the press.
  function handleSelection(grabbed: Note): Note[] {
    const selected = selectionForHandle(options.selected(), grabbed.id);
    if (!options.selected().has(grabbed.id)) options.setSelected(selected);
    return notesOf(selected);
  }

  function resizeEnd(event: PointerEvent, grabbed: Note): void {
    const audible = isPrimary(event);
    const base = handleSelection(grabbed);
    const end = grabbed.start_beats + grabbed.length_beats;
    if (audible) sound(grabbed.pitch, grabbed.velocity);
    track(
      event,
      options.grid(),
      (report) => {
        if (report.phase === DragPhase.Start) return;
        const delta = snapMagnetic(end + beatsOf(report.deltaX), report.event.shiftKey, view.pixelsPerBeat()) - end;
        const changes = base.map((note) => ({ note: note.id, lengthBeats: resizedLength(note.length_beats, delta) }));
        if (report.phase === DragPhase.Dragging) {
          void actions.resizeMany(changes, "move");
          return;
        }
        actions.resizeMany(changes, "commit").catch(reportFailure("resize the notes"));
        silence();
      },
      () => {
        actions.dropMany(base.map((note) => note.id));
        silence();
      },
    );
  }

  function resizeStart(event: PointerEvent, grabbed: Note): void {
    const audible = isPrimary(event);
    const base = handleSelection(grabbed);
    const start = grabbed.start_beats;
    if (audible) sound(grabbed.pitch, grabbed.velocity);
    track(
      event,
      options.grid(),
      (report) => {
        if (report.phase === DragPhase.Start) return;
        const delta =
          snapMagnetic(start + beatsOf(report.deltaX), report.event.shiftKey, view.pixelsPerBeat()) - start;
        const changes = base.map((note) => {
          const { start_beats, length_beats } = resizedStart(note, delta);
          return { note: note.id, startBeats: start_beats, lengthBeats: length_beats, pitch: note.pitch };
        });
        if (report.phase === DragPhase.Dragging) {
          void actions.resizeStartMany(changes, "move");
          return;
        }
        actions.resizeStartMany(changes, "commit").catch(reportFailure("resize the notes"));
        silence();
      },
      () => {
        actions.dropMany(base.map((note) => note.id));
        silence();
      },
    );
  }

  function pressVelocity(event: PointerEvent): void {
    const bar = (event.target as Element).closest<HTMLElement>(".notes-vel-bar");
    const id = bar?.dataset.note;
    const grabbed = id === undefined ? undefined : noteOf(id);
    if (!grabbed) return;
    abandon();
    if (event.shiftKey) {
      event.preventDefault();
      options.setSelected(toggled(options.selected(), grabbed.id));
      return;
    }
    const audible = isPrimary(event);
    const ids = handleSelection(grabbed).map((note) => note.id);
    const area = options.velocityArea();
    // Taken at the press: reading it at every move would lay the roll out again after each drawn step.
    const box = area.getBoundingClientRect();
    // A later value waits for the interval to pass since the last restart of the preview.
    let lastPreview = performance.now();
    let waiting: { timer: ReturnType<typeof setTimeout>; velocity: number } | undefined;
    const preview = (velocity: number) => {
      lastPreview = performance.now();
      sound(grabbed.pitch, velocity);
    };
    const stopPreview = () => {
      if (waiting) clearTimeout(waiting.timer);
      waiting = undefined;
      silence();
    };
    if (audible) sound(grabbed.pitch, grabbed.velocity);
    track(
      event,
      area,
      (report) => {
        if (report.phase === DragPhase.Start || !(box.height > 0)) return;
        const velocity = velocityAt(report.event.clientY, box.top, box.height);
        const changes = ids.map((note) => ({ note, velocity }));
        if (report.phase === DragPhase.End) {
          actions.setVelocityMany(changes, "commit").catch(reportFailure("set the velocity"));
          stopPreview();
          return;
        }
        void actions.setVelocityMany(changes, "move");
        if (!audible) return;
        const since = performance.now() - lastPreview;
        if (since >= velocityPreviewInterval) {
          if (waiting) clearTimeout(waiting.timer);
          waiting = undefined;
          preview(velocity);
        } else if (waiting) {
          waiting.velocity = velocity;
        } else {
          const timer = setTimeout(() => {
            const value = waiting?.velocity ?? velocity;
            waiting = undefined;
            preview(value);
          }, velocityPreviewInterval - since);
          waiting = { timer, velocity };
        }
      },
      () => {
        actions.dropMany(ids);
        stopPreview();
      },
    );
  }

  function doubleClickGrid(): void {
    const [before, id] = pressedNotes;
    if (id === undefined || before !== id) return;
    pressedNotes = [undefined, undefined];
    const rest = new Set(options.selected());
    rest.delete(id);
    batch(() => {
      actions.remove(id).catch(reportFailure("remove the note"));
      options.setSelected(rest);
    });
  }

  // A flag's drag: the value it had at the press, moved by the pointer, snapped and limited.
  function flagDrag(
    from: () => number,
    limit: (beats: number) => number,
    send: (beats: number, phase: "move" | "commit") => void,
  ): (report: DragReport) => void {
    let startValue = 0;
    return (report) => {
      if (report.phase === DragPhase.Start) {
        startValue = from();
        return;
      }
      const snapped = snapMagnetic(startValue + beatsOf(report.deltaX), report.event.shiftKey, view.pixelsPerBeat());
      send(limit(snapped), report.phase === DragPhase.End ? "commit" : "move");
    };
  }

  const tailStart = () => core.selectors.tailStart() ?? 0;
  const dragBodyStart = flagDrag(
    core.selectors.bodyStart,
    (beats) => Math.min(beats, tailStart()),
    (beats, phase) => {
      if (phase === "move") {
        void actions.moveBodyStart(beats, "move");
        return;
      }
      // A start left where it was sends nothing and so needs no shift.
      if (beats === 0 || core.selectors.tailStart() === undefined) {
        void actions.moveBodyStart(beats, "commit");
        return;
      }
      // The notes move by -beats under a viewport that moves with them, so the music holds still.
      viewport.shift(-beats);
      actions.moveBodyStart(beats, "commit").catch((error: unknown) => {
        viewport.shift(beats);
        reportFailure("move the body start")(error);
      });
    },
  );
  const dragBodyEnd = flagDrag(
    tailStart,
    (beats) => Math.max(beats, core.selectors.bodyStart()),
    (beats, phase) => {
      const sent = actions.setBodyLength(beats, phase);
      if (phase === "commit") sent.catch(reportFailure("set the body length"));
    },
  );

  // Backspace and Delete remove the selected notes; true when the key was taken.
  function handleKey(event: KeyboardEvent): boolean {
    if (event.key !== "Backspace" && event.key !== "Delete") return false;
    const selected = options.selected();
    if (selected.size === 0) return false;
    event.preventDefault();
    const ids = notesOf(selected).map((note) => note.id);
    batch(() => {
      actions.removeMany(ids).catch(reportFailure("delete the notes"));
      options.setSelected(new Set());
    });
    return true;
  }

  const removeSelectAll = onSelectAll(() =>
    options.setSelected(new Set(core.selectors.notes().map((note) => note.id))),
  );

  onCleanup(() => {
    abandon();
    silence();
    removeSelectAll();
    document.documentElement.classList.remove(dragCopyClass);
  });

  return { pressKey, pressGrid, doubleClickGrid, pressVelocity, dragBodyStart, dragBodyEnd, handleKey };
}
