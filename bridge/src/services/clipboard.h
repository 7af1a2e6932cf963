#pragma once
// The desktop's clipboard (the CLIPBOARD selection) as text. Main thread.

#include <functional>
#include <string>
#include <string_view>

namespace bridge::services
{

// Returns at once; `done` receives the clipboard's text on the main thread, empty when it holds none.
void read_clipboard_text(std::function<void(std::string)> done);

void write_clipboard_text(std::string_view text);

} // namespace bridge::services
