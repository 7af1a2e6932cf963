#pragma once
// What the tests of clip edits and their parts share: one clip edit applied through the document-level
// applier and its outcome read back (change, inverse, refusal); and tables of edits applied to a fresh
// fixture document, each checked for its change record, its inverse and the saved form before and after, held
// values that change nothing, and refusals with their texts. Test thread.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <optional>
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

inline edits::EditOutcome apply_clip_edit(cd::Document& document, const cd::ClipId& clip,
                                          edits::ClipEdit edit)
{
    return edits::apply_document_entry(document, clip_entry(clip, std::move(edit)));
}

// The clip change of an applied outcome; none, with a failure, for any other outcome.
inline std::optional<edits::ClipChange> clip_change_of(const edits::EditOutcome& outcome)
{
    const auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value);
    if (applied == nullptr || applied->changes.size() != 1)
    {
        ADD_FAILURE() << "not one applied change";
        return std::nullopt;
    }
    return std::get<edits::DocumentChange::Clip>(applied->changes[0].value).change;
}

// The inverse clip edit of an applied outcome; none, with a failure, for any other outcome.
inline std::optional<edits::ClipEdit> inverse_of(const edits::EditOutcome& outcome)
{
    const auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value);
    const auto* clip =
        applied == nullptr ? nullptr : std::get_if<edits::DocumentEdit::Clip>(&applied->inverse.value);
    if (clip == nullptr)
    {
        ADD_FAILURE() << "no applied clip edit";
        return std::nullopt;
    }
    return clip->edit;
}

// The refused clip edit and the refusal's text; none, with a failure, for any other outcome.
struct Refusal
{
    edits::ClipEdit edit;
    std::string text;
};

inline std::optional<Refusal> refusal_of(const edits::EditOutcome& outcome)
{
    const auto* refused = std::get_if<edits::EditOutcome::Refused>(&outcome.value);
    const auto* clip =
        refused == nullptr ? nullptr : std::get_if<edits::DocumentEdit::Clip>(&refused->edit.value);
    if (clip == nullptr)
    {
        ADD_FAILURE() << "not a refused clip edit";
        return std::nullopt;
    }
    return Refusal{clip->edit, refused->error.message()};
}

// The document every row starts from, made afresh for each.
using DocumentMaker = cd::Document (*)();

template <class Edit, class Change> struct AppliedRow
{
    const char* name;
    cd::ClipId clip;
    Edit edit;
    Change change;
    Edit inverse;
};

// Each row on a fresh document: the change and the inverse as given, the saved form changed, the inverse
// bringing it back to the byte, and the edit applied again giving the same change and saved form.
template <class Edit, class Change>
void expect_applied(const std::vector<AppliedRow<Edit, Change>>& rows,
                    DocumentMaker make = document_edit_fixture::edit_document)
{
    for (const AppliedRow<Edit, Change>& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = make();
        const std::string before = document_edit_fixture::stored_text(document);

        edits::EditOutcome outcome = apply_clip_edit(document, row.clip, {row.edit});
        EXPECT_EQ(clip_change_of(outcome), edits::ClipChange{row.change});
        std::optional<edits::ClipEdit> inverse = inverse_of(outcome);
        if (!inverse)
            continue;
        EXPECT_EQ(*inverse, edits::ClipEdit{row.inverse});
        const std::string after = document_edit_fixture::stored_text(document);
        EXPECT_NE(after, before);

        EXPECT_TRUE(clip_change_of(apply_clip_edit(document, row.clip, std::move(*inverse))).has_value());
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
        EXPECT_TRUE(document == make());

        EXPECT_EQ(clip_change_of(apply_clip_edit(document, row.clip, {row.edit})),
                  edits::ClipChange{row.change});
        EXPECT_EQ(document_edit_fixture::stored_text(document), after);
    }
}

template <class Edit> struct HeldRow
{
    const char* name;
    cd::ClipId clip;
    Edit edit;
};

// Each row answers unchanged and leaves the saved form byte-identical.
template <class Edit>
void expect_unchanged(const std::vector<HeldRow<Edit>>& rows,
                      DocumentMaker make = document_edit_fixture::edit_document)
{
    for (const HeldRow<Edit>& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = make();
        const std::string before = document_edit_fixture::stored_text(document);
        EXPECT_EQ(apply_clip_edit(document, row.clip, {row.edit}), edits::EditOutcome::unchanged());
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
        EXPECT_TRUE(document == make());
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
template <class Edit>
void expect_refused(const std::vector<RefusedRow<Edit>>& rows,
                    DocumentMaker make = document_edit_fixture::edit_document)
{
    for (const RefusedRow<Edit>& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = make();
        const std::string before = document_edit_fixture::stored_text(document);
        std::optional<Refusal> refusal = refusal_of(apply_clip_edit(document, row.clip, {row.edit}));
        if (!refusal)
            continue;
        EXPECT_EQ(refusal->text, row.text);
        EXPECT_EQ(refusal->edit, edits::ClipEdit{row.edit});
        EXPECT_EQ(document_edit_fixture::stored_text(document), before);
        EXPECT_TRUE(document == make());
    }
}

} // namespace part_edit_checks
