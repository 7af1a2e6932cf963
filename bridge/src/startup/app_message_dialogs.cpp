/*
 * Posts an error box with a single OK button to the main loop and returns without waiting; the
 * posted work owns the texts, and the user's answer is ignored.
 */
#include "bridge/src/startup/app_message_dialogs.h"

#include "bridge/src/services/message_box.h"

namespace bridge::startup
{

void AppMessageDialogs::show_message(std::string title, std::string text) const
{
    services::MessageBox box{std::move(title), std::move(text), services::MessageKind::error,
                             services::MessageButtons::ok};
    (void)app_.post([box = std::move(box)]
                    { services::show_message_box(nullptr, box, [](services::MessageAnswer) {}); });
}

} // namespace bridge::startup
