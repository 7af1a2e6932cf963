#pragma once
// Events to the pages, as the shell's listeners send them: through the application's handle in the program,
// recorded by tests that have no display. Any thread.

#include "base/src/result.h"
#include "bridge/src/platform/app.h"

#include <string>

namespace bridge::platform
{

class Emitter
{
public:
    virtual ~Emitter() = default;
    // The event `name` with the JSON text `payload`, to every window, or to the window labelled `label`.
    // Refused once the event loop has ended.
    [[nodiscard]] virtual base::Result<void> emit_all(std::string name, std::string payload) const = 0;
    [[nodiscard]] virtual base::Result<void> emit_to(std::string label, std::string name,
                                                     std::string payload) const = 0;
};

class AppEmitter final : public Emitter
{
public:
    explicit AppEmitter(AppHandle app) : app_(std::move(app)) {}

    [[nodiscard]] base::Result<void> emit_all(std::string name, std::string payload) const override
    {
        return app_.emit_all(std::move(name), std::move(payload));
    }
    [[nodiscard]] base::Result<void> emit_to(std::string label, std::string name,
                                             std::string payload) const override
    {
        return app_.emit_to(std::move(label), std::move(name), std::move(payload));
    }

private:
    AppHandle app_;
};

} // namespace bridge::platform
