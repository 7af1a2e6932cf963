/*
 * Records what a PulseAudio sink plays by running parec on its monitor, then reads the file back
 * as floats and finds the longest stretch of sound in it. The environment names the sink and the
 * lock shared between test processes. A recording holds that lock from before parec starts until
 * parec has exited, so recordings under one lock follow each other.
 */
#include "parvo/tests/host/pulse_recording.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace parvo_test
{

// A reported server failure is looked at first, so its reason wins even when a sink is named.
const char* pulse_sink(std::string& why_not)
{
    if (const char* failure = std::getenv("VESSIK_PULSE_FAILURE"))
    {
        why_not = std::string("the test script's sound server could not start: ") + failure;
        return nullptr;
    }
    const char* sink = std::getenv("VESSIK_PULSE_SINK");
    if (sink == nullptr)
        why_not = "no PulseAudio server of the test script's own (VESSIK_PULSE_SINK is unset): run the "
                  "tests through scripts/sound_server, as scripts/test does";
    return sink;
}

Recorder::Recorder(const std::string& sink, const std::string& path, std::uint32_t rate)
{
    // Blocks until another recorder lets go. Close-on-exec keeps parec from inheriting the
    // descriptor, which would hold the lock beyond stop().
    if (const char* lock_path = std::getenv("VESSIK_PULSE_LOCK"))
    {
        lock_ = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_ >= 0)
            flock(lock_, LOCK_EX);
    }
    std::string device = "--device=" + sink + ".monitor";
    std::string rate_arg = "--rate=" + std::to_string(rate);
    const char* argv[] = {"parec",        device.c_str(), "--format=float32le", rate_arg.c_str(),
                          "--channels=2", "--raw",        "--latency-msec=10",  nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is parec's standard output; an older recording at this path is emptied.
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int code = posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A pid of -1 makes started() false and keeps stop() from signalling anything.
    if (code != 0)
        pid_ = -1;
}

// Waits for parec to exit before giving up the lock. Resetting both members makes a second call,
// such as the destructor's, do nothing.
void Recorder::stop()
{
    if (pid_ > 0)
    {
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (lock_ >= 0)
    {
        close(lock_);
        lock_ = -1;
    }
}

std::uintmax_t file_size(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<std::uintmax_t>(file.tellg()) : 0;
}

std::vector<float> read_floats(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Rounds down, so a partly written last sample is dropped: 10 bytes give 2 samples.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // An empty recording has no buffers to copy between (memcpy takes no null pointer, even for no bytes).
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

std::pair<std::size_t, std::size_t> longest_sounding(const std::vector<float>& samples, std::uint32_t rate)
{
    // 48 entries at 48000 Hz. With the last loud entry at 200, the stretch closes at entry 248 and
    // ends at 201, without the quiet tail.
    const std::size_t gap = rate / 1000;
    std::pair<std::size_t, std::size_t> best{0, 0};
    std::optional<std::size_t> begin;
    std::size_t last_loud = 0;
    auto close = [&]
    {
        if (begin && last_loud + 1 - *begin > best.second - best.first)
            best = {*begin, last_loud + 1};
        begin.reset();
    };
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        if (std::fabs(samples[i]) > 0.1f)
        {
            if (!begin)
                begin = i;
            last_loud = i;
        }
        else if (begin && i - last_loud >= gap)
            close();
    }
    // Closes a stretch that lasts to the end; without one the result stays {0, 0}.
    close();
    return best;
}

} // namespace parvo_test
