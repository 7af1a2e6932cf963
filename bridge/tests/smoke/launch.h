#pragma once
// Launching the real program for the smoke tests: a child process with folders of its own for the user's
// configuration, state, data and caches, its standard output kept in a file, and every process it leaves
// reaped, since the test process is a subreaper that the program's helpers fall back to.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bridge_smoke
{

// The program's path from the environment variable `variable`; the test fails when it is unset.
std::filesystem::path program_from(const char* variable);

class Launch
{
public:
    // Where the program's standard output goes: a file in `home`, or a pipe whose reading end is closed at
    // once, as `vessik | head` leaves it.
    enum class Output
    {
        file,
        closed_pipe,
    };

    // Starts `program` with `arguments` and the user folders under `home`, which must exist.
    Launch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::filesystem::path& home, Output output = Output::file);
    ~Launch();
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // This run's log file, once the program has made it.
    std::optional<std::filesystem::path> log_file() const;
    std::string log_text() const;
    std::string standard_output() const;

    // Polls until `done` holds or the program ends; false when `limit` passed first.
    bool await(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));
    // Sends `signal` and waits for the program's end: its wait status, or none after `limit`.
    std::optional<int> stop(int signal, std::chrono::seconds limit = std::chrono::seconds(30));
    // Reaps the processes the program left behind; the pids of those still running after `limit`, which are
    // then killed.
    std::vector<pid_t> reap_the_rest(std::chrono::seconds limit = std::chrono::seconds(20));

private:
    std::filesystem::path home_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The titles of the display's mapped top-level windows that process `pid` made, in stacking order; none
// without a display. Other tests' windows may share the display.
std::vector<std::string> window_titles(pid_t pid);

// Presses `key` (an X key name, e.g. "s") with Control held in the first mapped top-level window that
// process `pid` made, through the X test extension, after giving that window the keyboard focus; false
// when there is no such window or no extension.
bool press_control_key(pid_t pid, const char* key);

// Each line of `text` that contains `part`.
std::vector<std::string> lines_with(const std::string& text, const std::string& part);

} // namespace bridge_smoke
