#pragma once
// What the shell hands to the state thread when it spawns it, for the back end it builds there.

#include "backend/src/process_conflation/process_conflation.h"

#include "parvo/src/host/host.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace backend::state_thread
{

struct StartArguments
{
    // Hands a process snapshot to the windows that follow the project; empty: nobody is told.
    process_conflation::ProcessSender process_update_sender;
    // The application's "example-projects" resource folder; absent when the shell found no resources folder.
    std::optional<std::filesystem::path> example_projects_folder;
    // The platform's audio layer: the shell's system host, a test's fake one. The runtime uses it, and the
    // output-device watcher, which is never joined, shares it.
    std::shared_ptr<parvo::host::Host> audio_host;
};

} // namespace backend::state_thread
