// The texts of a project request's failures.

#include "backend/src/workspace/project/project_error.h"

#include "backend/src/workspace/project/messages.h"

namespace backend::workspace::project
{

// Picks the text by the alternative held, mostly by filling the underlying error's message into a
// template for the failed action.
std::string ProjectError::message() const
{
    // `std::visit` needs an overload for every alternative, so a new kind of error does not
    // compile until it has a text here.
    struct Text
    {
        std::string operator()(const Save& save) const
        {
            // The writer's texts leave out their cause; the user needs the system's reason (a full disk).
            const std::string cause = save.error.cause();
            // A message "A" with cause "B" becomes "A: B"; with an empty cause it stays "A",
            // without a dangling colon.
            return messages::fill(messages::save_failed,
                                  cause.empty() ? save.error.message() : save.error.message() + ": " + cause);
        }
        std::string operator()(const NothingToUndo&) const { return std::string(messages::nothing_to_undo); }
        std::string operator()(const Undo& undo) const
        {
            return messages::fill(messages::undo_failed, undo.error.message());
        }
        std::string operator()(const NothingToRedo&) const { return std::string(messages::nothing_to_redo); }
        std::string operator()(const Redo& redo) const
        {
            return messages::fill(messages::redo_failed, redo.error.message());
        }
        std::string operator()(const Edit& edit) const
        {
            return messages::fill(messages::edit_failed, edit.error.message());
        }
        // A refusal's text goes out as it is, with no template around it.
        std::string operator()(const Refused& refused) const { return refused.error.user_message(); }
    };
    return std::visit(Text{}, value);
}

} // namespace backend::workspace::project
