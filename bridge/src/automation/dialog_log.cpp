/*
 * Pairs queued answers with dialogs first in, first out, and writes both lists as JSON. An answer
 * has to be queued before its dialog is shown, because shown() looks at the queue once and returns
 * without waiting. Nothing here locks, so calls must stay on one thread.
 */
#include "bridge/src/automation/dialog_log.h"

#include "bridge/src/platform/page_message.h"

#include <algorithm>

namespace bridge::automation
{
namespace
{

std::string texts_json(const auto& texts)
{
    // The bracket is the first character, so a size above 1 means an element precedes; an empty
    // list gives "[]".
    std::string json = "[";
    for (const std::string& text : texts)
        json += (json.size() > 1 ? "," : "") + platform::json_string(text);
    return json + "]";
}

} // namespace

void DialogLog::queue(std::vector<std::string> answers)
{
    for (std::string& answer : answers)
        queued_.push_back(std::move(answer));
}

std::optional<std::string> DialogLog::shown(ShownDialog dialog)
{
    if (!queued_.empty())
    {
        std::string answer = std::move(queued_.front());
        queued_.pop_front();
        // The match is exact: "save" does not fit a button "Save". Types other than "message" take
        // the answer unchecked.
        const bool fits = dialog.type != "message" || std::find(dialog.buttons.begin(), dialog.buttons.end(),
                                                                answer) != dialog.buttons.end();
        if (fits)
            dialog.answer = std::move(answer);
        else
            dialog.refusal = "it has no button \"" + answer + "\"";
    }
    // Copied before the move below empties the dialog, so log and caller each hold the answer.
    std::optional<std::string> answer = dialog.answer;
    shown_.push_back(std::move(dialog));
    return answer;
}

std::string DialogLog::json() const
{
    std::string shown = "[";
    for (const ShownDialog& dialog : shown_)
    {
        if (shown.size() > 1)
            shown += ",";
        // A missing answer becomes null, which keeps it distinct from an empty string.
        shown += "{\"type\":" + platform::json_string(dialog.type) +
                 ",\"title\":" + platform::json_string(dialog.title) +
                 ",\"text\":" + platform::json_string(dialog.text) +
                 ",\"kind\":" + platform::json_string(dialog.kind) +
                 ",\"buttons\":" + texts_json(dialog.buttons) +
                 ",\"answer\":" + (dialog.answer ? platform::json_string(*dialog.answer) : "null") +
                 ",\"refusal\":" + platform::json_string(dialog.refusal) + "}";
    }
    return "{\"shown\":" + shown + "],\"queued\":" + texts_json(queued_) + "}";
}

std::string without_mnemonic(std::string_view label)
{
    std::string text;
    // "_Save" gives "Save" and "a__b" gives "a_b"; a final lone underscore is kept.
    for (std::size_t at = 0; at < label.size(); ++at)
    {
        // A mark takes the character after it as it is, so a doubled one is a literal underscore.
        if (label[at] == '_' && at + 1 < label.size())
            ++at;
        text += label[at];
    }
    return text;
}

} // namespace bridge::automation
