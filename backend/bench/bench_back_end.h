#pragma once
// What a benchmark's back end starts with: a scripted host without devices, and a configuration folder of
// the process's own (XDG_CONFIG_HOME pointed at a temporary folder before the first back end is built,
// removed at exit), so that no benchmark reads or writes the user's settings. Benchmark thread.

#include "backend/src/state_thread/start.h"
#include "base/src/stop.h"
#include "parvo/src/host/fake_host.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace backend_bench
{

inline backend::state_thread::StartArguments bench_start_arguments()
{
    struct ConfigFolder
    {
        ConfigFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "vessik-bench-XXXXXX").string();
            base::check(::mkdtemp(pattern.data()) != nullptr, "backend bench: no temporary folder");
            path = pattern;
            ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        }
        ~ConfigFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const ConfigFolder folder;
    backend::state_thread::StartArguments arguments;
    arguments.audio_host = std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{});
    return arguments;
}

} // namespace backend_bench
