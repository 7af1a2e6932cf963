// Every broken expectation of the document edits, with its exact text: a document without its tempo, a move
// the tree made of an entry without a place, a parameter holder with nothing to read back after a write, an
// edit of a clip the document lacks, a clip insertion without its clip, and a part's edit handed to the
// clip-level applier.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/document/messages.h"
#include "backend/src/workspace/project/document/param_write.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace workspace_project_document_document_edit_death_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using cd::ScalarValue;
using vessik_testing::stop_pattern;

// A holder that takes every write and then holds nothing under the key, as a broken parameter table would.
template <class Key> struct ForgetfulHolder
{
    std::optional<ScalarValue> set_param_value(const Key&, const ScalarValue&)
    {
        return ScalarValue::decimal(1.0f);
    }
    std::optional<ScalarValue> param_value(const Key&) const { return std::nullopt; }
};

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(DocumentEditDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"DocumentWithoutItsTempo",
         []
         {
             cd::Document document = edit_document();
             document.context_values.clear();
             (void)apply_document_entry(
                 document, DocumentEdit{DocumentEdit::SetContextValue{cd::clip::context::ContextKind::tempo,
                                                                      ScalarValue::decimal(100.0f)}});
         },
         "every context is held"},
        {"MovedEntryWithoutAPlace",
         [] { (void)moved_entry_outcome(cd::tree::ClipTreeEntry::clip(ids::lead), std::nullopt, {}); },
         "an entry that moved had a place in the tree"},
        {"DeviceParamNotReadBack",
         []
         {
             ForgetfulHolder<cd::DeviceParamId> device;
             (void)write_param(device, cd::DeviceParamId::checked("gain"), ScalarValue::decimal(2.0f),
                               messages::device_param_read_back);
         },
         "the edited param exists on the device"},
        {"ModulatorParamNotReadBack",
         []
         {
             ForgetfulHolder<cd::ModulatorParamId> modulator;
             (void)write_param(modulator, cd::ModulatorParamId::checked("frequency"),
                               ScalarValue::decimal(2.0f), messages::modulator_param_read_back);
         },
         "the edited param exists on the modulator"},
        {"EditOfAMissingClip",
         []
         {
             cd::Document document = edit_document();
             (void)ClipEdit::apply(document, ids::id<cd::ClipId>(0x99), ClipEdit{ClipEdit::SetPublic{true}});
         },
         "the edited clip is in the document"},
        {"InsertionWithoutItsClip",
         []
         {
             cd::Document document = edit_document();
             (void)apply_document_entry(
                 document, DocumentEdit{DocumentEdit::InsertClip{ids::id<cd::ClipId>(0x99), nullptr,
                                                                 cd::tree::TreeLocation{}}});
         },
         "an inserted clip is held by its edit"},
        {"PartKindAtTheClipLevel",
         []
         {
             cd::Document document = edit_document();
             (void)apply_clip_level_edit(*document.clip(ids::lead),
                                         ClipEdit{InputEdit{InputEdit::Remove{ids::lead_cutoff}}});
         },
         "internal error: entered unreachable code: an edit of a clip's part applies through "
         "`ClipEdit::apply`"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace workspace_project_document_document_edit_death_test
