// The core edit tests' document and outcome readers.

#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include "corvane/src/document/clip/core/timeline/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace core_edit_fixture
{

namespace
{

namespace fixture_ids = document_edit_fixture::ids;
using cd::ScalarValue;
using cd::clip::core::timeline::Beats;
using cd::clip::core::timeline::Lane;
using cd::clip::core::timeline::Timeline;

cd::clip::Clip arrangement_clip()
{
    auto timeline = Timeline::create(beats(16));
    EXPECT_TRUE(timeline.ok());
    timeline->insert_lane(
        0, ids::drums_lane,
        Lane{"Drums", {{ids::kick_a, beats(0)}, {ids::lead_a, beats(2)}, {ids::kick_b, beats(4)}}});
    timeline->insert_lane(1, ids::keys_lane, Lane{std::nullopt, {{ids::lead_b, beats(1)}}});
    cd::clip::Clip clip = cd::clip::Clip::create("Arrangement", std::move(*timeline));
    clip.instances.emplace(ids::kick_a, kick_instance(0.25f, 90.0f));
    clip.instances.emplace(ids::lead_a, lead_instance(0.125f));
    clip.instances.emplace(ids::kick_b, kick_instance(0.5f, 140.0f));
    clip.instances.emplace(ids::lead_b, lead_instance(0.875f));
    return clip;
}

} // namespace

Beats beats(double count)
{
    return Beats{static_cast<std::int64_t>(std::llround(count * Beats::ticks_per_beat))};
}

cd::clip::ClipInstance kick_instance(float level, float tempo)
{
    return cd::clip::ClipInstance{fixture_ids::kick,
                                  {{fixture_ids::kick_level, ScalarValue::decimal(level)}},
                                  {{cd::clip::context::ContextKind::tempo, ScalarValue::decimal(tempo)}}};
}

cd::clip::ClipInstance lead_instance(float cutoff)
{
    return cd::clip::ClipInstance{
        fixture_ids::lead, {{fixture_ids::lead_cutoff, ScalarValue::decimal(cutoff)}}, {}};
}

cd::Document core_edit_document()
{
    cd::Document document = document_edit_fixture::edit_document();
    EXPECT_TRUE(document.insert_clip(ids::arrangement, cd::tree::TreeLocation{}, arrangement_clip()).ok());
    return document;
}

edits::EditOutcome apply_clip_edit(cd::Document& document, const cd::ClipId& clip, edits::ClipEdit edit)
{
    return edits::apply_document_entry(document,
                                       edits::DocumentEdit{edits::DocumentEdit::Clip{clip, std::move(edit)}});
}

std::optional<edits::ClipChange> clip_change_of(const edits::EditOutcome& outcome)
{
    const auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value);
    if (applied == nullptr || applied->changes.size() != 1)
    {
        ADD_FAILURE() << "not one applied change";
        return std::nullopt;
    }
    return std::get<edits::DocumentChange::Clip>(applied->changes[0].value).change;
}

std::optional<edits::ClipEdit> inverse_of(const edits::EditOutcome& outcome)
{
    const auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value);
    if (applied == nullptr)
    {
        ADD_FAILURE() << "not applied";
        return std::nullopt;
    }
    return std::get<edits::DocumentEdit::Clip>(applied->inverse.value).edit;
}

std::optional<Refusal> refusal_of(const edits::EditOutcome& outcome)
{
    const auto* refused = std::get_if<edits::EditOutcome::Refused>(&outcome.value);
    if (refused == nullptr)
    {
        ADD_FAILURE() << "not refused";
        return std::nullopt;
    }
    return Refusal{std::get<edits::DocumentEdit::Clip>(refused->edit.value).edit, refused->error.message()};
}

} // namespace core_edit_fixture
