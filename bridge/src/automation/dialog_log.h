#pragma once
// What the test hooks know of the dialogs the program shows: the answers a test queued for them, in order,
// and every dialog shown, with the answer it got. Main thread.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace bridge::automation
{

struct ShownDialog
{
    // "message", "open" or "save".
    std::string type;
    std::string title;
    std::string text;
    // A message box's "info", "warning" or "error"; empty for a chooser.
    std::string kind;
    // A message box's button labels, in their order, without mnemonics.
    std::vector<std::string> buttons;
    // The queued answer it took: a button's label, or a chooser's JSON answer; none when nothing was queued
    // or the answer did not fit.
    std::optional<std::string> answer;
    // Why the queued answer did not fit.
    std::string refusal;
};

class DialogLog
{
public:
    void queue(std::vector<std::string> answers);
    // Records the dialog and takes the next queued answer for it, if any. A message box's answer must name
    // one of its buttons; otherwise the answer is used up, the dialog stays unanswered and the log says why.
    std::optional<std::string> shown(ShownDialog dialog);

    // {"shown": [{type, title, text, kind, buttons, answer, refusal}], "queued": [answers]}.
    std::string json() const;

private:
    std::deque<std::string> queued_;
    std::vector<ShownDialog> shown_;
};

// A button label as shown: GTK's mnemonic marks taken out ("Do_n't Save" is "Don't Save").
std::string without_mnemonic(std::string_view label);

} // namespace bridge::automation
