// Engine changes written and emitted to every window.

#include "bridge/src/engine_events/audio_engine_changed.h"

#include "backend/src/mapping/engine_change_payload.h"
#include "backend/src/protocol/answer/diagnostic_views.h"
#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/protocol/answer/reply.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "bridge/src/engine_events/messages.h"
#include "bridge/src/platform/main_queue.h"

#include <string>
#include <utility>
#include <variant>

namespace bridge::engine_events
{

namespace
{

namespace answer = backend::protocol::answer;

// The key is written even without a rate, with null as its value, so the set of keys of a change
// does not depend on whether a rate is known.
void serialize_optional_rate(base::json::Writer& writer, const std::optional<std::uint32_t>& rate)
{
    writer.key("sample_rate");
    if (rate)
        writer.unsigned_integer(*rate);
    else
        writer.null_value();
}

// Writes the members only and leaves the braces to the caller, so the writer must already be
// inside an object. There is no catch-all handler: a payload kind added to the variant without a
// handler of its own stops the build instead of going out untagged.
void serialize_change_members(base::json::Writer& writer, const answer::AudioEngineChangePayload& payload)
{
    std::visit(
        base::Overloaded{
            [&](const answer::ActiveProjectChangedPayload& p)
            {
                answer::serialize_text_field(writer, "type", "active_project_changed");
                answer::serialize_active_project(writer, p.project);
                serialize_optional_rate(writer, p.sample_rate);
                answer::serialize_output_device_error(writer, p.error);
            },
            [&](const answer::PendingSampleRateChangedPayload& p)
            {
                answer::serialize_text_field(writer, "type", "pending_sample_rate_changed");
                serialize_optional_rate(writer, p.sample_rate);
            },
            [&](const answer::VoiceStartedPayload& p)
            {
                answer::serialize_text_field(writer, "type", "voice_started");
                answer::serialize_u32_field(writer, "id", p.id);
                // The clip is named by its uuid alone, as the value of "clip", not as a nested
                // object.
                answer::serialize_uuid_field(writer, "clip", p.clip.uuid);
                writer.key("preview");
                writer.boolean(p.preview);
            },
            [&](const answer::VoiceEndedPayload& p)
            {
                answer::serialize_text_field(writer, "type", "voice_ended");
                answer::serialize_u32_field(writer, "id", p.id);
            },
            [&](const answer::LoadFailuresChangedPayload& p)
            {
                answer::serialize_text_field(writer, "type", "load_failures_changed");
                answer::serialize_project_field(writer, p.project);
                answer::serialize_asset_check_failure(writer, "failures", p.failures);
            },
        },
        payload.value);
}

} // namespace

void serialize_audio_engine_change(base::json::Writer& writer,
                                   const answer::AudioEngineChangePayload& payload)
{
    // The object has to be open before the first key and closed before the writer is finished; the
    // visit between them adds the tag first and then the keys of that kind.
    writer.begin_object();
    serialize_change_members(writer, payload);
    writer.end_object();
}

void emit_audio_engine_change(const platform::Emitter& emitter, const backend::audio_engine::AudioEngine&,
                              const std::optional<backend::audio_engine::AudioEngineChanges>& changes)
{
    // The loop below dereferences the optional, so an absent list has to leave here; an empty list
    // simply runs no iteration.
    if (!changes)
        return;
    for (const backend::audio_engine::AudioEngineChange& change : *changes)
    {
        // Each change needs a fresh writer, because finish() consumes it and each change goes out
        // as an event of its own.
        base::json::Writer writer = answer::answer_writer();
        serialize_audio_engine_change(writer, backend::mapping::audio_engine_change_payload(change));
        base::Result<std::string> text = std::move(writer).finish();
        if (!text.ok())
        {
            base::log::warn(messages::log_target, messages::write_failed, {{"error", text.error().message}});
            // Nothing of this change has been sent yet, so skipping it leaves the later ones whole
            // and still in their order.
            continue;
        }
        // The text is moved into the emitter and must not be read after this call; the failure
        // branch below uses only the error.
        base::Result<void> sent =
            emitter.emit_all(std::string(messages::audio_engine_changed), std::move(*text));
        if (!sent.ok())
        {
            // Projects closed on the way out release the engine after the windows are gone.
            if (platform::refused_at_loop_end(sent.error()))
                base::log::debug(messages::log_target, messages::emit_refused,
                                 {{"error", sent.error().message}});
            else
                base::log::warn(messages::log_target, messages::emit_refused,
                                {{"error", sent.error().message}});
            // Leaves the loop at either log level. With three changes and a refusal at the second,
            // the first has been handed over, one line is logged and the third is never written.
            return;
        }
    }
}

} // namespace bridge::engine_events
