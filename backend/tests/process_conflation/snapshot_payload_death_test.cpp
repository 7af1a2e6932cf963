// The folding's broken invariants as the payload mapping meets them: an instance event filed among the
// readings, and a value of another kind's shape.

#include "backend/src/process_conflation/messages.h"
#include "backend/src/process_conflation/snapshot_payload.h"

#include "backend/tests/process_conflation/fixture.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <chrono>

namespace process_conflation_snapshot_payload_death_test
{

using namespace backend::process_conflation;
using namespace process_conflation_fixture;

void map_one(ReadingKind kind, ReadingValue value)
{
    ProcessSnapshot snapshot{1, {}, {{address(kind), std::move(value)}}};
    static_cast<void>(map_snapshot_events(std::move(snapshot), WallInstant{}));
}

TEST(SnapshotPayloadDeathTest, StopsWithExactMessage)
{
    struct Case
    {
        const char* name;
        ReadingKind kind;
        ReadingValue value;
        std::string_view message;
    };
    const Case cases[] = {
        // The runtime numbers instance_ended 20, after the nineteen reading kinds.
        {"an instance event among the readings", static_cast<ReadingKind>(20), reading::LoopCount{},
         messages::events_go_out_as_events},
        {"a level holding a position", ReadingKind::channel_rms, reading::Position{},
         messages::value_fits_kind},
        {"a note reading holding levels", ReadingKind::device_notes, reading::ChannelValues{},
         messages::value_fits_kind},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(map_one(row.kind, row.value), vessik_testing::stop_pattern(row.message));
    }
}

} // namespace process_conflation_snapshot_payload_death_test
