// The engine-kind table: its empty entries keep the engine kinds unbuilt, an installed entry is what
// processing, state creation and the audio clip's conversion reach, and it is installed once. Each case
// installs inside a death test's child, so this executable's other tests never see a table.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace run_engine_kinds_test
{

using namespace tarnel_test;
using vessik_testing::stop_pattern;
namespace ops = tarnel::ops;

// These are positions in the Processor::Payload variant as well as the values kind() returns, so a
// reordered variant would need new numbers here.
constexpr std::size_t pan_kind = 52;
constexpr std::size_t position_kind = 51;

// The index given to std::in_place_index must be a compile-time constant, so the run-time kind
// selects between two fixed payloads. Any kind other than pan_kind yields the position payload.
Processor engine_processor(std::size_t kind)
{
    return Processor(kind == pan_kind ? Processor::Payload(std::in_place_index<pan_kind>)
                                      : Processor::Payload(std::in_place_index<position_kind>));
}

// Set by record_kind and read after process() to prove the installed entry ran. It starts at 0,
// which differs from both kinds used here, so an entry that was never called can't pass for one
// that was.
std::size_t processed_kind = 0;

RunResult record_kind(const Processor& processor, ProcessorCtx&, ProcessorState*, RunContext&) noexcept
{
    processed_kind = processor.kind();
    return {};
}

// A type of its own, so that a dynamic_cast can tell a state made by marked_state from any other.
// The type id is no help there, since it stays that of position even when the state is made for
// pan.
class MarkedState final : public ProcessorState
{
public:
    StateTypeId type_id() const noexcept override { return state_type_ids::position; }
    void reset() noexcept override {}
};

std::unique_ptr<ProcessorState> marked_state(const Processor&)
{
    return std::make_unique<MarkedState>();
}

// Ignores the operator and returns a plain Audio processor, whose kind is enough to show that the
// conversion went through this entry.
Processor audio_clip(const ops::AudioOperator&, const BuildContext&)
{
    return Processor(processors::Audio{});
}

// Fills the process and state entries of one kind and leaves the others, audio_operator included,
// as EngineKinds sets them up. Entries are counted from first_kind: with kinds running from 45,
// pan at 52 lands in entry 7.
EngineKinds table_with(std::size_t kind)
{
    EngineKinds kinds;
    kinds.process[kind - EngineKinds::first_kind] = record_kind;
    kinds.new_state[kind - EngineKinds::first_kind] = marked_state;
    return kinds;
}

// The null state and the context without a call frame are enough because record_kind looks at
// neither; an entry that emits an event would need a frame pushed first.
void process(const Processor& processor)
{
    Arena arena(1024);
    RunContext context(arena, 1, 1);
    ProcessorCtx ctx;
    (void)processor.process(ctx, nullptr, context);
}

// Takes the route from an AudioOperator to its processor, which depends on the table's
// audio_operator entry rather than on a per-kind one.
Processor convert_audio()
{
    EngineContext engine{512, 48000.0f};
    ops::AudioOperator audio{ops::InMemoryLoad{}, base::Uuid{}, 0, 10, 20, 30, 48000, false};
    return ops::Operator(audio).processor(BuildContext{engine});
}

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(EngineKindsDeathTest, StopsWithExactMessage)
{
    // A missing table and a table whose entry is empty must stop with the same message, so those
    // cases come in pairs; the second of each pair installs a table that fills only the other
    // kind, or no audio entry. Kinds 44 and 62 lie just outside either end of the range 45 to 61.
    const std::vector<StopCase> cases = {
        {"ProcessWithoutTable", [] { process(engine_processor(pan_kind)); },
         "the run-time processor of Pan is not built yet"},
        {"ProcessOfEmptyEntry",
         []
         {
             install_engine_kinds(table_with(position_kind));
             process(engine_processor(pan_kind));
         },
         "the run-time processor of Pan is not built yet"},
        {"StateWithoutTable", [] { (void)ProcessorState::new_state(engine_processor(position_kind)); },
         "the state of Position is not built yet"},
        {"StateOfEmptyEntry",
         []
         {
             install_engine_kinds(table_with(pan_kind));
             (void)ProcessorState::new_state(engine_processor(position_kind));
         },
         "the state of Position is not built yet"},
        {"AudioOperatorWithoutTable", [] { (void)convert_audio(); },
         "the AudioOperator processor is built by the DSP operators, not yet part of this build"},
        {"AudioOperatorOfEmptyEntry",
         []
         {
             install_engine_kinds(table_with(pan_kind));
             (void)convert_audio();
         },
         "the AudioOperator processor is built by the DSP operators, not yet part of this build"},
        {"DifferentTableLater",
         []
         {
             // The two tables differ in which kind they fill, so the second install is a real
             // change and not a repeat of the first.
             install_engine_kinds(table_with(pan_kind));
             install_engine_kinds(table_with(position_kind));
         },
         "the engine kinds are installed once; a different table was installed before"},
        {"EntryOfStandardKind", [] { (void)engine_process(44); },
         "an engine-kind entry is asked of a kind outside 45 to 61"},
        {"EntryPastTheKinds", [] { (void)engine_new_state(62); },
         "an engine-kind entry is asked of a kind outside 45 to 61"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

// The child reports through its exit code: 0 when every installed entry was reached.
TEST(EngineKindsDeathTest, InstalledEntriesAreReached)
{
    auto reached = []
    {
        EngineKinds kinds = table_with(pan_kind);
        kinds.audio_operator = audio_clip;
        install_engine_kinds(kinds);
        install_engine_kinds(kinds); // the same table again changes nothing
        process(engine_processor(pan_kind));
        bool processed = processed_kind == pan_kind;
        std::unique_ptr<ProcessorState> state = ProcessorState::new_state(engine_processor(pan_kind));
        bool stated = dynamic_cast<MarkedState*>(state.get()) != nullptr;
        bool converted = convert_audio().kind() == Processor::audio_kind;
        // std::_Exit ends the child at once, without running static destructors or exit handlers,
        // so the exit code carries nothing but these four checks.
        std::_Exit(processed && stated && converted && installed_engine_kinds() != nullptr ? 0 : 1);
    };
    EXPECT_EXIT(reached(), testing::ExitedWithCode(0), "");
    // The install happened in the child's memory, so the parent still has no table.
    EXPECT_EQ(installed_engine_kinds(), nullptr);
}

} // namespace run_engine_kinds_test
