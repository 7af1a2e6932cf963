#pragma once
// Recording the test command's own PulseAudio null sink (scripts/sound_server): the sink's name or why a
// test must skip, parec on the sink's monitor writing raw stereo f32 into a file, and reading that file
// back. Libraries above parvo compile pulse_recording.cpp through a one-line source of their own. Test
// thread.
//
// Usage: std::string why_not;
//        const char* sink = pulse_sink(why_not);
//        if (sink == nullptr) GTEST_SKIP() << why_not;
//        Recorder recorder(sink, path, 48000);
//        ASSERT_TRUE(wait_for([&] { return file_size(path) > 0; }));

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace parvo_test
{

// Waits until `done` holds; the bound only keeps a broken build from hanging the test run.
template <class Done> bool wait_for(Done done)
{
    using namespace std::chrono_literals;
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The sink the test command started, or null with the reason to skip in `why_not`.
const char* pulse_sink(std::string& why_not);

// Runs parec on the sink's monitor, writing raw stereo f32 at `rate` into `path`; stopped by its pid. Test
// executables run side by side and play into the one sink, so a recorder first takes the test command's lock
// (VESSIK_PULSE_LOCK) and holds it until it stops: no test records another's sound.
class Recorder
{
public:
    Recorder(const std::string& sink, const std::string& path, std::uint32_t rate);
    ~Recorder() { stop(); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool started() const { return pid_ > 0; }
    void stop();

private:
    pid_t pid_ = -1;
    int lock_ = -1;
};

std::uintmax_t file_size(const std::string& path);
// The file's samples, interleaved as recorded.
std::vector<float> read_floats(const std::string& path);

// The longest stretch [begin, end) of the recording at `rate` without a gap, a millisecond in which every
// sample is quiet; a sine at our level is quiet only for a few samples around each zero crossing.
std::pair<std::size_t, std::size_t> longest_sounding(const std::vector<float>& samples, std::uint32_t rate);

} // namespace parvo_test
