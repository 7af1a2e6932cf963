#pragma once
// The first job's messages as the application shows them: an error box of its own, put up on the main loop
// and not waited for. Any thread.

#include "bridge/src/platform/app.h"
#include "bridge/src/startup/initial_state.h"

namespace bridge::startup
{

class AppMessageDialogs final : public MessageDialogs
{
public:
    explicit AppMessageDialogs(platform::AppHandle app) : app_(std::move(app)) {}
    // Dropped when the event loop has ended: no window is left to show it over.
    void show_message(std::string title, std::string text) const override;

private:
    platform::AppHandle app_;
};

} // namespace bridge::startup
