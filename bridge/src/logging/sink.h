#pragma once
// The sink every library's log calls reach once logging is set up: one filter, then standard output (written
// on the calling thread through its stdio buffer) and the log file (through the writer's queue). Any thread.
// A line: "<time> <LEVEL> <target>: <message> <name>=<value> ...", the level right-aligned to five characters
// and, on standard output, coloured when it is a terminal unless NO_COLOR says otherwise.

#include "base/src/log.h"
#include "bridge/src/logging/filter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace bridge::logging
{

class LogWriter;

// Called for every error-level event that passes the filter, on the thread that logs it.
using ErrorHook = std::function<void(const base::log::Record&)>;

struct SinkOutputs
{
    std::FILE* standard_output;
    bool colour;        // level colours on standard output
    LogWriter* file;    // not owned; nullptr without a log file
    ErrorHook on_error; // may be empty
};

class LogSink final : public base::log::Sink
{
public:
    LogSink(Filter filter, SinkOutputs outputs);

    bool enabled(base::log::Level level, std::string_view target) const override;
    void write(const base::log::Record& record) override;
    // Waits, at most a second, until the lines queued for the file are written, then writes out standard
    // output's buffer unless another thread holds it for longer than 100 ms.
    void flush() override;

private:
    Filter filter_;
    SinkOutputs outputs_;
    // Set once a write to standard output failed (a closed pipe, a vanished terminal): it is not tried
    // again, and the lines go on to the file. Relaxed: a racing write that still tries fails the same way.
    std::atomic<bool> standard_output_lost_{false};
    std::uint64_t id_; // tells this installation's time stamps per thread from an earlier one's
};

} // namespace bridge::logging
