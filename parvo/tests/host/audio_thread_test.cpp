// The audio thread: its scheduling policy comes from its attributes, and a thread refused real-time
// priority says so once in the log.

#include "parvo/src/host/audio_thread.h"

#include "base/src/log.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace host_audio_thread_test
{

using parvo::host::AudioThread;

class RecordingSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override { lines.push_back(base::log::format_plain(record)); }
    std::vector<std::string> lines;
};

class ScopedSink
{
public:
    ScopedSink() { base::log::set_sink(&sink); }
    ~ScopedSink() { base::log::set_sink(nullptr); }
    RecordingSink sink;
};

TEST(AudioThread, RunsAtFifoExactlyWhenItSaysSoAndWarnsOtherwise)
{
    ScopedSink log;
    int policy = -1;
    char name[32] = {};
    auto thread = AudioThread::start("parvo-audio-thread-test",
                                     [&]
                                     {
                                         sched_param param{};
                                         pthread_getschedparam(pthread_self(), &policy, &param);
                                         pthread_getname_np(pthread_self(), name, sizeof name);
                                     });
    ASSERT_TRUE(thread.ok()) << thread.error().text();
    bool realtime = thread->is_realtime();
    thread->join();
    EXPECT_FALSE(thread->is_running());

    EXPECT_STREQ(name, "parvo-audio-thr"); // the operating system keeps 15 bytes
    if (realtime)
    {
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_TRUE(log.sink.lines.empty());
    }
    else
    {
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(log.sink.lines, std::vector<std::string>{
                                      "WARN parvo::host: the audio thread runs at normal priority: real-time "
                                      "scheduling is not permitted thread=parvo-audio-thread-test"});
    }
}

// In a child process without the right to real-time scheduling: no real-time priority left to raise, and
// for root no longer root. Exit codes: 0 as expected, 1 not as expected, 2 the rights could not be dropped.
void start_without_realtime_rights()
{
    rlimit none{0, 0};
    if ((geteuid() == 0 && setuid(65534) != 0) || setrlimit(RLIMIT_RTPRIO, &none) != 0)
        std::_Exit(2);
    ScopedSink log;
    int policy = -1;
    auto thread = AudioThread::start("parvo-refused-thread",
                                     [&]
                                     {
                                         sched_param param{};
                                         pthread_getschedparam(pthread_self(), &policy, &param);
                                     });
    if (!thread)
        std::_Exit(1);
    thread->join();
    bool as_expected =
        !thread->is_realtime() && policy == SCHED_OTHER &&
        log.sink.lines ==
            std::vector<std::string>{"WARN parvo::host: the audio thread runs at normal priority: real-time "
                                     "scheduling is not permitted thread=parvo-refused-thread"};
    std::_Exit(as_expected ? 0 : 1);
}

TEST(AudioThreadDeathTest, RunsAtNormalPriorityWithOneWarningWhereRealTimeIsRefused)
{
    EXPECT_EXIT(start_without_realtime_rights(), testing::ExitedWithCode(0), "");
}

} // namespace host_audio_thread_test
