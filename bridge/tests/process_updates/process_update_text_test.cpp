/*
 * Compares the whole JSON text that write_process_update leaves in a caller's string with the
 * expected text. One buffer passes through three writes, so each comparison also shows that
 * nothing of the previous text survives. The instant now is fixed and passed in, which keeps the
 * expected times exact without reading a clock.
 */
#include "bridge/src/process_updates/process_update_text.h"

#include "backend/tests/protocol/answer/fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace process_updates_process_update_text_test
{

namespace cd = corvane::document;
namespace pc = backend::process_conflation;
using bridge::process_updates::write_process_update;
using protocol_answer_fixture::golden;
using protocol_answer_fixture::id_of;

const pc::WallInstant now{std::chrono::hours(30)};
const cd::ClipId clip = id_of<cd::ClipId>(0xc1);

pc::SnapshotReading position_heard_at(pc::WallInstant heard_at)
{
    return pc::SnapshotReading{
        pc::ReadingAddress{2, clip, {}, pc::ReadingKind::audio_position, {}, {}, {}, 0},
        pc::reading::Position{512.0f, 1.0f, heard_at}};
}

TEST(WriteProcessUpdate, TimesPositionsFromTheSendAndReplacesTheBuffersContent)
{
    // Starting with text and ending with the shortest update would expose a writer that appends or
    // leaves an old tail behind.
    std::string buffer = "an earlier update that is longer than the next one";
    ASSERT_TRUE(
        write_process_update(
            buffer, pc::ProcessSnapshot{7, {}, {position_heard_at(now + std::chrono::milliseconds(50))}}, now)
            .ok());
    EXPECT_EQ(buffer,
              golden(R"({"sequence":7,"events":[],"readings":[{"voice":2,"clip":"$clip","path":[],)"
                     R"("reading":{"type":"audio_position","frame":512.0,"rate":1.0,"audible_in":0.05}}]})"));

    // A position heard 50 ms before the send gives audible_in -0.05: the difference heard_at - now
    // is in seconds and keeps its sign, with no clamping at zero.
    ASSERT_TRUE(
        write_process_update(
            buffer, pc::ProcessSnapshot{8, {}, {position_heard_at(now - std::chrono::milliseconds(50))}}, now)
            .ok());
    EXPECT_EQ(
        buffer,
        golden(R"({"sequence":8,"events":[],"readings":[{"voice":2,"clip":"$clip","path":[],)"
               R"("reading":{"type":"audio_position","frame":512.0,"rate":1.0,"audible_in":-0.05}}]})"));

    ASSERT_TRUE(write_process_update(buffer, pc::ProcessSnapshot{9, {}, {}}, now).ok());
    EXPECT_EQ(buffer, R"({"sequence":9,"events":[],"readings":[]})");
}

} // namespace process_updates_process_update_text_test
