#pragma once
// What the process conflation's tests share: identifiers, reading addresses and values built by hand, and
// note cells from a list of held notes. Test thread.

#include "backend/src/process_conflation/records.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace process_conflation_fixture
{

namespace cd = corvane::document;
namespace pc = backend::process_conflation;

inline const cd::ClipId clip = corvane_test::id_with<cd::ClipId>(0xc1, 1);
inline const cd::ClipId other_clip = corvane_test::id_with<cd::ClipId>(0xc1, 2);
inline const cd::InstanceId outer = corvane_test::id_with<cd::InstanceId>(0x11, 1);
inline const cd::InstanceId inner = corvane_test::id_with<cd::InstanceId>(0x11, 2);
inline const cd::ChannelId channel = corvane_test::id_with<cd::ChannelId>(0xc4, 1);
inline const cd::ChannelId other_channel = corvane_test::id_with<cd::ChannelId>(0xc4, 2);
inline const cd::StepId step = corvane_test::id_with<cd::StepId>(0x57, 1);
inline const cd::StepId other_step = corvane_test::id_with<cd::StepId>(0x57, 2);

// The path outer → inner in slot 3.
inline pc::InstancePath nested_path()
{
    return pc::InstancePath{{{outer, std::nullopt}, {inner, 3}}};
}

inline pc::ReadingAddress address(pc::ReadingKind kind, pc::VoiceId voice = 1)
{
    return pc::ReadingAddress{voice, clip, nested_path(), kind, channel, {}, {}, 0};
}

inline pc::ConflatedReading conflated(pc::ReadingAddress at, pc::ReadingValue value)
{
    return pc::ConflatedReading{std::move(at), std::move(value), 0, std::nullopt};
}

inline pc::ProcessEvent event(pc::VoiceId voice,
                              pc::ProcessEventKind kind = pc::ProcessEventKind::instance_started)
{
    return pc::ProcessEvent{voice, clip, nested_path(), kind};
}

// One held note: its cell (0 to 127 a pitch, 128 below, 129 above), velocity and whether its onset is new.
struct HeldNote
{
    std::size_t cell = 0;
    std::uint8_t velocity = 0;
    bool onset = false;
};

// Every cell empty but the held ones.
inline pc::NoteActivityLanes note_cells(std::initializer_list<HeldNote> held)
{
    pc::NoteActivityLanes lanes;
    lanes.fill({2, 0});
    for (const HeldNote& note : held)
        lanes[note.cell] = {static_cast<std::uint8_t>(note.onset ? 1 : 0), note.velocity};
    return lanes;
}

} // namespace process_conflation_fixture
