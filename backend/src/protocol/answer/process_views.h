#pragma once
// The views that report on the running process rather than a document: the error log the front end shows,
// the members of process updates (a voice's instance path, a reading's values, a note reading's activity) and
// the audio engine's output device error. The shell fills the log and the engine keeps the device error in
// its store; both use these records. Identifiers go through the document's own identifier codecs. Records
// own their texts and lists; writers keep no state. Any thread.

#include "base/src/json/union.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/run/commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace backend::protocol::answer
{

// One structured field of a logged event, its value as text.
struct LoggedErrorField
{
    std::string name;
    std::string value;

    friend bool operator==(const LoggedErrorField&, const LoggedErrorField&) = default;
};

// One kept error, its repetitions folded into `count`.
struct LoggedError
{
    std::uint32_t id = 0;
    std::string message;
    // The log target of the call site.
    std::string target;
    std::vector<LoggedErrorField> fields;
    std::string first_at;
    std::string last_at;
    std::uint32_t count = 0;

    friend bool operator==(const LoggedError&, const LoggedError&) = default;
};

struct LoggedErrors
{
    std::uint32_t revision = 0;
    std::vector<LoggedError> entries;

    friend bool operator==(const LoggedErrors&, const LoggedErrors&) = default;
};

// One step below a voice's clip: the instance passed through and its slot, if it has one.
struct InstancePathStep
{
    corvane::document::InstanceId instance_id;
    std::optional<std::uint32_t> slot;

    friend bool operator==(const InstancePathStep&, const InstancePathStep&) = default;
};

struct NoteActivityPitch
{
    std::uint8_t pitch = 0;
    float velocity = 0.0f;
    bool onset = false;

    friend bool operator==(const NoteActivityPitch&, const NoteActivityPitch&) = default;
};

// A summary of the notes beyond the listed pitches.
struct NoteActivityEdge
{
    float velocity = 0.0f;
    bool onset = false;

    friend bool operator==(const NoteActivityEdge&, const NoteActivityEdge&) = default;
};

struct NoteActivity
{
    std::vector<NoteActivityPitch> pitches;
    std::optional<NoteActivityEdge> below;
    std::optional<NoteActivityEdge> above;

    friend bool operator==(const NoteActivity&, const NoteActivity&) = default;
};

// What the user can do about an output device that cannot be used as configured.
enum class OutputDeviceRemedy : std::uint8_t
{
    use_system_default_device,
    use_device_buffer_size,
};

struct OutputDeviceError
{
    // The text shown to the user.
    std::string message;
    std::optional<OutputDeviceRemedy> remedy;

    friend bool operator==(const OutputDeviceError&, const OutputDeviceError&) = default;
};

constexpr auto json_record(std::type_identity<LoggedErrorField>)
{
    using base::json::field;
    return base::json::record<LoggedErrorField>("LoggedErrorField", field<&LoggedErrorField::name>("name"),
                                                field<&LoggedErrorField::value>("value"));
}

constexpr auto json_record(std::type_identity<LoggedError>)
{
    using base::json::field;
    using R = LoggedError;
    return base::json::record<R>("LoggedError", field<&R::id>("id"), field<&R::message>("message"),
                                 field<&R::target>("target"), field<&R::fields>("fields"),
                                 field<&R::first_at>("first_at"), field<&R::last_at>("last_at"),
                                 field<&R::count>("count"));
}

constexpr auto json_record(std::type_identity<LoggedErrors>)
{
    using base::json::field;
    return base::json::record<LoggedErrors>("LoggedErrors", field<&LoggedErrors::revision>("revision"),
                                            field<&LoggedErrors::entries>("entries"));
}

constexpr auto json_record(std::type_identity<InstancePathStep>)
{
    using base::json::field;
    return base::json::record<InstancePathStep>("InstancePathStep",
                                                field<&InstancePathStep::instance_id>("instance_id"),
                                                field<&InstancePathStep::slot>("slot"));
}

constexpr auto json_record(std::type_identity<NoteActivityPitch>)
{
    using base::json::field;
    using R = NoteActivityPitch;
    return base::json::record<R>("NoteActivityPitch", field<&R::pitch>("pitch"),
                                 field<&R::velocity>("velocity"), field<&R::onset>("onset"));
}

constexpr auto json_record(std::type_identity<NoteActivityEdge>)
{
    using base::json::field;
    return base::json::record<NoteActivityEdge>("NoteActivityEdge",
                                                field<&NoteActivityEdge::velocity>("velocity"),
                                                field<&NoteActivityEdge::onset>("onset"));
}

constexpr auto json_record(std::type_identity<NoteActivity>)
{
    using base::json::field;
    return base::json::record<NoteActivity>("NoteActivity", field<&NoteActivity::pitches>("pitches"),
                                            field<&NoteActivity::below>("below"),
                                            field<&NoteActivity::above>("above"));
}

constexpr auto json_enum(std::type_identity<OutputDeviceRemedy>)
{
    return base::json::plain_enum<OutputDeviceRemedy>("use_system_default_device", "use_device_buffer_size");
}

constexpr auto json_record(std::type_identity<OutputDeviceError>)
{
    using base::json::field;
    return base::json::record<OutputDeviceError>("OutputDeviceError",
                                                 field<&OutputDeviceError::message>("message"),
                                                 field<&OutputDeviceError::remedy>("remedy"));
}

// The whole log as one value: {"revision":...,"entries":[...]}.
void serialize_logged_errors(base::json::Writer& writer, const LoggedErrors& errors);
// "path": the steps in order.
void serialize_instance_path(base::json::Writer& writer, std::span<const InstancePathStep> path);
// "values": the reading's numbers, a non-finite one as null.
void serialize_reading_values(base::json::Writer& writer, std::span<const float> values);
// "activity".
void serialize_note_activity(base::json::Writer& writer, const NoteActivity& activity);
// The caller's key ("below" or "above"): the summary, or null.
void serialize_note_activity_edge(base::json::Writer& writer, base::json::Key key,
                                  const std::optional<NoteActivityEdge>& edge);
// "error": the engine's output device error, or null.
void serialize_output_device_error(base::json::Writer& writer, const std::optional<OutputDeviceError>& error);

// "VoiceId(7)": how log messages about voices name one.
std::string voice_id_debug_text(corvane::run::VoiceId voice);

} // namespace backend::protocol::answer
