import { join } from "node:path";
import { expect, it } from "vitest";
import { callHook, queueAnswers } from "./support/hooks";
import { drag, middle, newClip, pageMounted, visibleMiddle, waitForBox, waitForCount } from "./support/page";
import { useProgram } from "./support/program";
import { writeToneWav } from "./support/wav";

const program = useProgram();

const lanes = ".timeline-lane-row:not(.timeline-lane-filler)";

it("places a clip dragged from the explorer on a lane, and gives two files dropped on the filler a lane each", async () => {
  const { session, launched } = program;
  await pageMounted(session);
  await newClip(session, "Notes");
  await newClip(session, "Timeline");
  // A new timeline has a lane.
  await waitForCount(session, lanes, 1);

  // The notes clip's row, dragged out of the tree onto the lane.
  const row = await waitForBox(session, ".tree-row", "Notes");
  const lane = await visibleMiddle(session, `${lanes} .timeline-lane`, ".timeline-scroll");
  await drag(session, { x: Math.round(row.x + 60), y: middle(row).y }, lane, 8);
  await waitForCount(session, ".timeline-item", 1);

  const files = ["first.wav", "second.wav"].map((name) => join(launched.home, name));
  for (const file of files) writeToneWav(file, { seconds: 0.5, hertz: 330 });
  // An untitled project is saved before it takes files in.
  await queueAnswers(session, [JSON.stringify(join(launched.home, "Timeline.corvane"))]);
  const filler = await visibleMiddle(session, ".timeline-lane-filler .timeline-lane", ".timeline-scroll");
  expect(await callHook<boolean>(session, "drop", { paths: files, ...filler })).toBe(true);
  await waitForCount(session, lanes, 3, 20_000);
  await waitForCount(session, ".timeline-item", 3);
});
