#pragma once
// What the shell does to project windows, as plain records: the state thread posts them to the window event
// loop, which runs them in posting order, so that a destroy posted by one notification runs before a create
// posted by a later one. Tests record the posts without a display.

#include "base/src/result.h"
#include "bridge/src/platform/app.h"

#include <string>
#include <variant>

namespace bridge::windows
{

// Builds and shows the window with the project page's initialization script.
struct CreateProjectWindow
{
    std::string label;
    // The page's path on our origin.
    std::string address;
    std::string title;
    friend bool operator==(const CreateProjectWindow&, const CreateProjectWindow&) = default;
};

// Sets the title of the window with the label, if there is one.
struct RetitleProjectWindow
{
    std::string label;
    std::string title;
    friend bool operator==(const RetitleProjectWindow&, const RetitleProjectWindow&) = default;
};

// Un-minimises the window with the label, then gives it the keyboard focus, if there is one.
struct RaiseProjectWindow
{
    std::string label;
    friend bool operator==(const RaiseProjectWindow&, const RaiseProjectWindow&) = default;
};

// Destroys the window with the label, if it is still there; the user may have closed it already.
struct DestroyRemovedProjectWindow
{
    std::string label;
    friend bool operator==(const DestroyRemovedProjectWindow&, const DestroyRemovedProjectWindow&) = default;
};

struct WindowOperation
{
    std::variant<CreateProjectWindow, RetitleProjectWindow, RaiseProjectWindow, DestroyRemovedProjectWindow>
        value;
    friend bool operator==(const WindowOperation&, const WindowOperation&) = default;
};

class WindowOperations
{
public:
    virtual ~WindowOperations() = default;
    // Any thread. Hands the operation to the window event loop; refused once the loop has ended.
    [[nodiscard]] virtual base::Result<void> post(WindowOperation operation) const = 0;
};

// Posts to the application's loop. Any thread.
class AppWindowOperations final : public WindowOperations
{
public:
    // The operations run on `app`, which closes its queue as it goes, so no operation outlives it.
    explicit AppWindowOperations(platform::App& app) : app_(&app), handle_(app.handle()) {}

    [[nodiscard]] base::Result<void> post(WindowOperation operation) const override;

private:
    platform::App* app_;
    platform::AppHandle handle_;
};

// Main thread. Runs one operation on the application's windows.
void run_window_operation(platform::App& app, const WindowOperation& operation);

} // namespace bridge::windows
