#pragma once
// What a window's page is sent waits until the page has loaded: a script run before then would run in the
// document being replaced and be lost. Main thread.

#include "base/src/result.h"

#include <functional>
#include <string>
#include <vector>

namespace bridge::platform
{

class PageQueue
{
public:
    // Receives a script's value as JSON text, or its failure.
    using Done = std::function<void(base::Result<std::string>)>;
    using Run = std::function<void(const std::string& script, Done done)>;

    explicit PageQueue(Run run) : run_(std::move(run)) {}

    // Runs `script` now when the page is ready, else after the ones held before it.
    void deliver(std::string script, Done done = {});
    // The page has loaded: the held scripts run in order.
    void ready();
    // A new document is loading: hold again.
    void unready() { ready_ = false; }

private:
    struct Held
    {
        std::string script;
        Done done;
    };
    Run run_;
    std::vector<Held> held_;
    bool ready_ = false;
};

} // namespace bridge::platform
