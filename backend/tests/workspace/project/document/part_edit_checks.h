#pragma once
// What the tests of the part edits (inputs, modulators, mixer) share: tables of edits applied through the
// document-level applier to the fixture document, each checked for its change record, its inverse and the
// saved form before and after; held values that change nothing; and refusals with their texts. Test thread.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace part_edit_checks
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;

inline edits::DocumentEdit clip_entry(const cd::ClipId& clip, edits::ClipEdit edit)
{
    return edits::DocumentEdit{edits::DocumentEdit::Clip{clip, std::move(edit)}};
}

// The clip edit an applied clip edit's inverse holds; a failure, and an edit that changes nothing, for any
// other outcome.
inline edits::ClipEdit clip_inverse_of(const edits::EditOutcome& outcome)
{
    const auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value);
    const auto* clip =
        applied == nullptr ? nullptr : std::get_if<edits::DocumentEdit::Clip>(&applied->inverse.value);
    if (clip == nullptr)
    {
        ADD_FAILURE() << "no applied clip edit";
        return {edits::ClipEdit::Rename{std::nullopt}};
    }
    return clip->edit;
}

template <class Edit, class Change> struct AppliedRow
{
    const char* name;
    cd::ClipId clip;
    Edit edit;
    Change change;
    Edit inverse;
};

// Each row on a fresh fixture document: the change and the inverse as given, the saved form changed, and the
// inverse bringing it back to the byte.
template <class Edit, class Change> void expect_applied(const std::vector<AppliedRow<Edit, Change>>& rows)
{
    for (const AppliedRow<Edit, Change>& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = document_edit_fixture::edit_document();
        const std::string before = document_edit_fixture::stored_text(document);

        edits::EditOutcome outcome = edits::apply_document_entry(document, clip_entry(row.clip, {row.edit}));
        auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value);
        if (applied == nullptr || applied->changes.size() != 1)
        {
            ADD_FAILURE() << "not one applied change";
            continue;
        }
        EXPECT_EQ(applied->changes[0],
                  (edits::DocumentChange{edits::DocumentChange::Clip{row.clip, {row.change}}}));
        EXPECT_EQ(applied->inverse, clip_entry(row.clip, {row.inverse}));
        EXPECT_NE(document_edit_fixture::stored_text(document), before);

        edits::EditOutcome undone = edits::apply_document_entry(document, std::move(applied->inverse));
        EXPECT_TRUE(std::holds_alternative<edits::EditOutcome::Applied>(undone.value));
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
        EXPECT_TRUE(document == document_edit_fixture::edit_document());
    }
}

template <class Edit> struct HeldRow
{
    const char* name;
    cd::ClipId clip;
    Edit edit;
};

// Each row answers unchanged and leaves the saved form byte-identical.
template <class Edit> void expect_unchanged(const std::vector<HeldRow<Edit>>& rows)
{
    for (const HeldRow<Edit>& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = document_edit_fixture::edit_document();
        const std::string before = document_edit_fixture::stored_text(document);
        EXPECT_EQ(edits::apply_document_entry(document, clip_entry(row.clip, {row.edit})),
                  edits::EditOutcome::unchanged());
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
        EXPECT_TRUE(document == document_edit_fixture::edit_document());
    }
}

template <class Edit> struct RefusedRow
{
    const char* name;
    cd::ClipId clip;
    Edit edit;
    std::string text;
};

// Each row refused with its text whole, the edit handed back as given, and the document as it was.
template <class Edit> void expect_refused(const std::vector<RefusedRow<Edit>>& rows)
{
    for (const RefusedRow<Edit>& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = document_edit_fixture::edit_document();
        const std::string before = document_edit_fixture::stored_text(document);
        edits::EditOutcome outcome = edits::apply_document_entry(document, clip_entry(row.clip, {row.edit}));
        const auto* refused = std::get_if<edits::EditOutcome::Refused>(&outcome.value);
        if (refused == nullptr)
        {
            ADD_FAILURE() << "not refused";
            continue;
        }
        EXPECT_EQ(refused->error.message(), row.text);
        EXPECT_EQ(refused->edit, clip_entry(row.clip, {row.edit}));
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
        EXPECT_TRUE(document == document_edit_fixture::edit_document());
    }
}

} // namespace part_edit_checks
