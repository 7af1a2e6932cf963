/*
 * Drives the send step of a process conflation through scripted steps and compares what its sender
 * was handed with what should have gone out. A drain adds an event and tries to send; a delivered
 * snapshot is then awaited, and further events pile up until the window acknowledges it,
 * subscribes again, the run changes or a second passes. The clock, the engine and the sender's
 * answer are plain fields of the test object, so a case can change them between two steps.
 * Sequence numbers and the awaited snapshot live in the conflation itself and carry over from step
 * to step.
 */
#include "backend/src/process_conflation/pacing.h"

#include "backend/src/process_conflation/messages.h"
#include "backend/tests/process_conflation/fixture.h"
#include "backend/tests/support/log_sinks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <vector>

namespace process_conflation_pacing_test
{

using namespace backend::process_conflation;
using namespace process_conflation_fixture;
using backend::audio_engine::EngineState;
using backend::protocol::ProjectId;
using std::chrono::milliseconds;

const ProjectId playing = corvane_test::id_with<ProjectId>(0x9a, 1);
const ProjectId elsewhere = corvane_test::id_with<ProjectId>(0x9a, 2);
constexpr LoopRunId first_run = 7;

// What the sender was handed: the project, the snapshot's number, how many events it held, and whether it
// reported delivery.
struct Handed
{
    ProjectId project;
    std::uint32_t sequence = 0;
    std::size_t events = 0;
    bool delivered = true;
    friend bool operator==(const Handed&, const Handed&) = default;
};

// A conflation with a clock the test moves, an engine playing `playing` in `first_run`, and a sender that
// records each snapshot and answers with `deliver`.
class Pacer
{
public:
    Pacer()
    {
        // The clock and the sender both capture this object and read its fields when called, so a
        // later change to now or deliver takes effect at the next send.
        conflation.clock = [this] { return now; };
        conflation.sender = [this](const ProjectId& project, ProcessSnapshot snapshot)
        {
            // An undelivered snapshot is recorded too, which lets a case see the sequence number
            // and the events it used up.
            handed.push_back({project, snapshot.sequence, snapshot.events.size(), deliver});
            return deliver;
        };
    }
    // A copy would carry callbacks that still point at the first object, reading its clock and
    // filling its list.
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    // One new voice event, then the send step as the drain ends with it.
    void drain()
    {
        // A new voice per drain keeps the events distinct. The event stays in the conflation if
        // the send step holds back, so the event count of the next snapshot shows how many drains
        // were held.
        conflation.events.push_back(event(next_voice++));
        send();
    }
    // Tries to send without adding an event, for the cases where nothing new was folded.
    void send() { send_process_snapshot(conflation, engine); }
    void tick(milliseconds by) { now += by; }
    void acknowledge(std::uint32_t sequence) { acknowledge_process_job(conflation, engine, sequence); }
    void subscribe(const ProjectId& project) { subscribe_process_job(conflation, engine, project); }
    // Replaces the engine state alone. The conflation isn't told, so a snapshot awaited from the
    // run before stays recorded until the send step compares the runs.
    void play(LoopRunId run) { engine = EngineState{EngineState::Active{playing, run}}; }

    ProcessConflation conflation;
    EngineState engine{EngineState::Active{playing, first_run}};
    // Far enough from zero that a case can step the clock back by five seconds and still read a
    // positive instant.
    WallInstant now{std::chrono::seconds(5000)};
    bool deliver = true;
    std::vector<Handed> handed;

private:
    VoiceId next_voice = 1;
};

// Expects the playing project throughout, so a snapshot handed over for another project fails the
// comparison.
Handed sent(std::uint32_t sequence, std::size_t events, bool delivered = true)
{
    return {playing, sequence, events, delivered};
}

TEST(ProcessPacing, SendsAsTheWindowAcknowledgesOrAfterASecond)
{
    struct Case
    {
        const char* name;
        std::function<void(Pacer&)> steps;
        std::vector<Handed> handed;
        // How many snapshots went out with the late-acknowledgement warning.
        std::size_t warnings;
    };
    // Every case starts from a new Pacer, so its first snapshot has sequence 1. The expected event
    // counts tell held events from lost ones.
    const Case cases[] = {
        {"no acknowledgement: at most one a second, each late one with the warning",
         [](Pacer& p)
         {
             p.drain();
             p.tick(milliseconds(500));
             p.drain();
             p.tick(milliseconds(499));
             p.drain();
             // This brings the time since the first snapshot to exactly 1000 ms, which already
             // counts as late. The drains at 500 and 999 ms were held, so the second snapshot
             // carries their two events and this drain's one.
             p.tick(milliseconds(1));
             p.drain();
             // The second is measured from the latest sending, at 1000 ms, not from the first. At
             // 1999 ms the drain is still held; at 2999 ms its event goes out together with the
             // last one.
             p.tick(milliseconds(999));
             p.drain();
             p.tick(milliseconds(1000));
             p.drain();
         },
         {sent(1, 1), sent(2, 3), sent(3, 2)},
         2},
        {"the awaited acknowledgement sends the next at once",
         [](Pacer& p)
         {
             p.drain();
             // Added without a send step, so the acknowledgement itself has to send it.
             p.conflation.events.push_back(event(9));
             p.acknowledge(1);
         },
         {sent(1, 1), sent(2, 1)},
         0},
        {"an acknowledgement with nothing new frees the next drain",
         [](Pacer& p)
         {
             p.drain();
             // No event is waiting, so nothing goes out here, but the wait ends and the next drain
             // needn't let a second pass.
             p.acknowledge(1);
             p.drain();
         },
         {sent(1, 1), sent(2, 1)},
         0},
        {"late, repeated, older and unsent sequences are ignored",
         [](Pacer& p)
         {
             p.drain();
             p.acknowledge(1);
             p.drain();
             // Sequence 2 is awaited by now, so this repeat of 1 must not release the next drain's
             // event.
             p.acknowledge(1);
             p.drain();
             p.acknowledge(0);
             // Sequence 3 hasn't been sent yet. Matching by equality ignores it, where a test for
             // "at least the awaited one" would wrongly end the wait.
             p.acknowledge(3);
             p.drain();
             // Sends sequence 3 with the two held events. The repeat that follows no longer
             // matches, so the last drain is held.
             p.acknowledge(2);
             p.acknowledge(2);
             p.drain();
         },
         {sent(1, 1), sent(2, 1), sent(3, 2)},
         0},
        {"an acknowledgement while none is awaited sends nothing",
         [](Pacer& p)
         {
             p.conflation.events.push_back(event(9));
             // Zero equals the conflation's starting sequence number, so comparing with the last
             // number used instead of an awaited snapshot would send the event here.
             p.acknowledge(0);
         },
         {},
         0},
        {"a snapshot awaited from an earlier run does not hold the next back",
         [](Pacer& p)
         {
             p.drain();
             // The awaited snapshot names the earlier run, so the next drain sends without a
             // warning. The one after it is held, as sequence 2 is now awaited in the new run.
             p.play(first_run + 1);
             p.drain();
             p.drain();
         },
         {sent(1, 1), sent(2, 1)},
         0},
        {"a window subscribing to the playing project is sent the next at once",
         [](Pacer& p)
         {
             p.drain();
             // Subscribing drops the awaited snapshot even though there is nothing to send yet.
             // The first drain after it goes out and the second is held again.
             p.subscribe(playing);
             p.drain();
             p.drain();
         },
         {sent(1, 1), sent(2, 1)},
         0},
        {"a window subscribing to another project changes nothing",
         [](Pacer& p)
         {
             p.drain();
             p.subscribe(elsewhere);
             p.drain();
         },
         {sent(1, 1)},
         0},
        {"a snapshot not delivered is lost and the next drain sends at once",
         [](Pacer& p)
         {
             p.deliver = false;
             p.drain();
             // Carries one event, not two: the events of the failed snapshot aren't put back, and
             // its sequence number isn't used again.
             p.drain();
             p.deliver = true;
             p.drain();
             p.drain();
         },
         {sent(1, 1, false), sent(2, 1, false), sent(3, 1)},
         0},
        {"a late snapshot not delivered leaves nothing awaited",
         [](Pacer& p)
         {
             p.drain();
             p.tick(milliseconds(1500));
             p.deliver = false;
             p.drain();
             p.deliver = true;
             // Sent at once and without a second warning, since the failed delivery also cleared
             // the wait for sequence 1.
             p.drain();
         },
         {sent(1, 1), sent(2, 1, false), sent(3, 1)},
         1},
        {"a clock reading before the sending instant keeps waiting",
         [](Pacer& p)
         {
             p.drain();
             // The elapsed time becomes negative here and must compare as less than a second, not
             // as a very long wait.
             p.tick(milliseconds(-5000));
             p.drain();
         },
         {sent(1, 1)},
         0},
        {"an inactive engine sends nothing and keeps what was folded",
         [](Pacer& p)
         {
             p.engine = EngineState{};
             p.drain();
             p.drain();
             // With no project playing, this matches nothing and sends nothing. The two events
             // folded so far go out with the third once the engine plays again.
             p.subscribe(playing);
             p.play(first_run);
             p.drain();
         },
         {sent(1, 3)},
         0},
        {"a subscription while inactive leaves the awaited snapshot",
         [](Pacer& p)
         {
             p.drain();
             p.engine = EngineState{};
             p.subscribe(playing);
             p.play(first_run);
             // Still held: the subscription came while no project was playing, so sequence 1 is
             // awaited as before.
             p.drain();
         },
         {sent(1, 1)},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend_test::RecordingSink sink;
        // Declared after the sink it refers to, so it is destroyed first.
        backend_test::ScopedSink installed(sink);
        Pacer pacer;
        c.steps(pacer);
        EXPECT_EQ(pacer.handed, c.handed);
        const backend_test::LoggedRecord warning{
            base::log::Level::warn,
            "vessik::process_conflation",
            "the frontend didn't acknowledge a process snapshot within 1s; sending the next regardless",
            {}};
        // Compares the full list of records, so an unexpected log line fails a case as much as a
        // missing warning does. A count of 0 gives an empty list.
        EXPECT_EQ(sink.records(), std::vector<backend_test::LoggedRecord>(c.warnings, warning));
    }
}

TEST(ProcessPacing, AwaitsWhatWasDeliveredLast)
{
    Pacer pacer;
    pacer.drain();
    EXPECT_EQ(pacer.conflation.awaiting, (AwaitedSnapshot{pacer.now, first_run, 1}));
    pacer.tick(milliseconds(1200));
    pacer.drain();
    // The instant and the number both move on to the later snapshot, so the next second is counted
    // from this sending.
    EXPECT_EQ(pacer.conflation.awaiting, (AwaitedSnapshot{pacer.now, first_run, 2}));
    pacer.acknowledge(2);
    EXPECT_EQ(pacer.conflation.awaiting, std::nullopt);
}

TEST(ProcessPacing, NothingNewUsesNoSequenceNumber)
{
    Pacer pacer;
    pacer.send();
    pacer.tick(milliseconds(2000));
    // Two seconds without an acknowledgement change nothing here, since no snapshot was awaited
    // and there is nothing to send.
    pacer.send();
    EXPECT_TRUE(pacer.handed.empty());
    EXPECT_EQ(pacer.conflation.sequence, 0u);
    EXPECT_EQ(pacer.conflation.awaiting, std::nullopt);

    pacer.drain();
    pacer.tick(milliseconds(2000));
    // The awaited snapshot is overdue, yet an empty send must not take sequence 2.
    pacer.send();
    pacer.acknowledge(1);
    EXPECT_EQ(pacer.handed, (std::vector<Handed>{sent(1, 1)}));
    EXPECT_EQ(pacer.conflation.sequence, 1u);
}

TEST(ProcessPacing, SequencesCountOnAcrossRunsAndWrapAtTheLimit)
{
    Pacer pacer;
    // One below the limit: the first snapshot takes the largest number and the next wraps to 0.
    pacer.conflation.sequence = std::numeric_limits<std::uint32_t>::max() - 1;
    pacer.drain();
    pacer.play(first_run + 1);
    pacer.drain();
    // After the wrap, 0 is an ordinary number that can be awaited and acknowledged. If it stood
    // for "none", the next drain would be held.
    pacer.acknowledge(0);
    pacer.drain();
    pacer.play(first_run + 2);
    pacer.subscribe(playing);
    pacer.drain();
    EXPECT_EQ(pacer.handed, (std::vector<Handed>{sent(std::numeric_limits<std::uint32_t>::max(), 1),
                                                 sent(0, 1), sent(1, 1), sent(2, 1)}));
}

} // namespace process_conflation_pacing_test
