#pragma once
// The services the shell offers pages beside the application's commands and the window layer's own: the
// operating system's name, dialogs, the clipboard, opening web and mail addresses, and files dropped from the
// desktop. Main thread.

#include "bridge/src/platform/app.h"
#include "bridge/src/platform/emitter.h"

#include <memory>
#include <string_view>

namespace bridge::services
{

namespace text
{
inline constexpr std::string_view bad_address = "opening an address takes it as the text \"address\"";
inline constexpr std::string_view bad_clipboard_text = "writing the clipboard takes the text \"text\"";
} // namespace text

class FileChooser;
class Launcher;
class DragPeer;

// What the services reach of the desktop: the system's own in the program, fakes in tests.
struct Desktop
{
    std::shared_ptr<FileChooser> files;
    std::shared_ptr<const Launcher> launcher;
    std::shared_ptr<const DragPeer> drags;
};

Desktop system_desktop();

// Registers the page operations "open_external", "dialog.message", "dialog.open", "dialog.save",
// "clipboard.read_text" and "clipboard.write_text", and follows file drops on every window created from now
// on, telling its page through `emitter`.
void register_page_services(platform::App& app, Desktop desktop,
                            std::shared_ptr<const platform::Emitter> emitter);

} // namespace bridge::services
