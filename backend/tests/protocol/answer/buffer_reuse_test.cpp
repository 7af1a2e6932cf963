/*
 * Measures heap allocations while a reply is written into a string whose storage is reused. A
 * message of a chosen size is built up front, then written under an allocation counter, and the
 * finished text gives its storage back for the next round. Comparing a small message with a large
 * one shows whether any identifier, number or text costs an allocation of its own. The large
 * message must be written first, since that round grows the buffer.
 */
#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/protocol/answer/reply.h"
#include "backend/src/protocol/answer/timing_views.h"
#include "backend/src/protocol/answer/value_views.h"
#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace protocol_answer_buffer_reuse_test
{

using namespace backend::protocol::answer;

// The records of one message holding `count` of each identifier, number and text.
struct Message
{
    // The count must be at least 1, because write() takes the first identifier as the active
    // project.
    explicit Message(std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // The cast keeps the low eight bits, so identifiers repeat after 256 entries; with
            // 500, entry 256 has the same bytes as entry 0. Only the amount of text matters here,
            // not unique keys.
            base::Uuid id(std::array<std::uint8_t, 16>{0xab, 0xcd, static_cast<std::uint8_t>(i)});
            ids.push_back({id});
            path.push_back({{id}, i});
            values.push_back(0.1f * static_cast<float>(i));
            log.entries.push_back({i, "message \"quoted\"\n", "target", {{"name", "value"}}, "t0", "t1", i});
            timings.clips.entries.push_back({{id}, ClipTimingStatus{i}});
            timings.tempi.entries.push_back({i, TempoRangeView{20.0 + i, 999.0}});
        }
        param.name = "Cutoff";
        param.default_value = corvane::document::ScalarValue::decimal(0.3f);
        param.min = 0.0f;
        param.max = 1.0f;
        param.modulation = ModulationRangeView{-1.0f, 1.0f, 0.0f, UnitFormat{"Hz"}, DragSpec{}};
    }

    void write(base::json::Writer& writer) const
    {
        begin_reply(writer, ReplyStatus::ok);
        writer.begin_object();
        serialize_active_project(writer, backend::protocol::ProjectId{ids.front().uuid});
        serialize_id_list_field(writer, "channels", ids);
        serialize_instance_path(writer, path);
        serialize_reading_values(writer, values);
        writer.key("log");
        serialize_logged_errors(writer, log);
        writer.key("param");
        serialize_input_param_view(writer, param);
        serialize_clip_timings(writer, timings);
        writer.end_object();
        end_reply(writer);
    }

    std::vector<corvane::document::ChannelId> ids;
    std::vector<InstancePathStep> path;
    std::vector<float> values;
    LoggedErrors log;
    InputParamView param;
    ClipTimingsView timings;
};

// Allocations made writing `message` into a writer that reuses `buffer`; the text is handed back in `buffer`.
std::uint64_t allocations_writing(const Message& message, std::string& buffer)
{
    // Counting starts before the writer exists, so whatever its construction allocates is
    // included.
    vessik_testing::ScopedAllocationCounter counter;
    base::json::Writer writer = answer_writer(std::move(buffer));
    message.write(writer);
    auto text = std::move(writer).finish();
    // The count is read before the expectation, so nothing the test framework allocates can be
    // added to it.
    std::uint64_t count = counter.count();
    EXPECT_TRUE(text.ok());
    // Moving the text back keeps its storage for the next call; a copy could leave the caller with
    // a smaller capacity.
    buffer = std::move(*text);
    return count;
}

TEST(AnswerWriting, AllocatesNothingPerIdentifierOrNumberIntoAReusedBuffer)
{
    const Message small(2);
    const Message large(500);
    std::string buffer;
    // This round only grows the buffer to the largest size needed, and its count is dropped.
    allocations_writing(large, buffer);
    const std::size_t capacity = buffer.capacity();

    // Only the writer's own stack of open objects allocates, once per depth, whatever the message holds.
    const std::uint64_t for_small = allocations_writing(small, buffer);
    const std::uint64_t for_large = allocations_writing(large, buffer);
    // One allocation per entry would set the two counts hundreds apart, as the messages hold 2 and
    // 500 entries.
    EXPECT_EQ(for_small, for_large);
    EXPECT_LE(for_large, 4u);
    EXPECT_EQ(buffer.capacity(), capacity);
}

} // namespace protocol_answer_buffer_reuse_test
