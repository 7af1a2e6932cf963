// Names the release channel of the running build; stable builds need no word, development builds say "dev".
import { createSignal, Show } from "solid-js";
import { distributionChannel, vessikVersion } from "../../backend/client";
import type { DistributionChannel } from "../../backend/protocol/answers";
import "./channel_chip.css";

export function channelTitle(version: string, channel: DistributionChannel | null): string {
  return channel === null ? `Corvane Vessik ${version}` : `Corvane Vessik ${version} (${channel})`;
}

export function ChannelChip() {
  // Undefined until the channel query answers; it stays so when the query fails.
  const [channel, setChannel] = createSignal<{ name: DistributionChannel | null }>();
  const [version, setVersion] = createSignal<string>();
  distributionChannel().then(
    (name) => setChannel({ name }),
    (error: unknown) => console.error("Distribution channel query failed:", error),
  );
  vessikVersion().then(setVersion, (error: unknown) => console.error("Version query failed:", error));

  return (
    <Show when={channel()} keyed>
      {({ name }) => (
        <Show when={name !== "stable"}>
          <span
            class="channel-chip"
            classList={{ "channel-chip-dev": name === null }}
            title={version() === undefined ? undefined : channelTitle(version() ?? "", name)}
          >
            {name ?? "dev"}
          </span>
        </Show>
      )}
    </Show>
  );
}
