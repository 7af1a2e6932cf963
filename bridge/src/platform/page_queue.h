#pragma once
// What a window's page is sent waits until the page has loaded: a script run before then would run in the
// document being replaced and be lost. Answers and channel messages belong to the document that asked for
// them: a later document numbers its calls and channels afresh, so one meant for an earlier document is
// dropped rather than settle the wrong call. Main thread.

#include "base/src/result.h"

#include <cstdint>
#include <functional>
#include <optional>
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

    // Runs `script` now when the page is ready, else after the ones held before it. With `document`, only in
    // that document (see document()); in any other it is dropped.
    void deliver(std::string script, Done done = {}, std::optional<std::uint64_t> document = std::nullopt);
    // The page has loaded: the held scripts run in order.
    void ready();
    // A new document is loading: hold again.
    void unready() { ready_ = false; }
    // A new document has replaced the page's content.
    void committed() { ++document_; }
    // The current document's number: 0 before the first commits, then one more for each.
    std::uint64_t document() const noexcept { return document_; }

private:
    struct Held
    {
        std::string script;
        Done done;
        std::optional<std::uint64_t> document;
    };
    void run(Held entry);

    Run run_;
    std::vector<Held> held_;
    bool ready_ = false;
    std::uint64_t document_ = 0;
};

} // namespace bridge::platform
