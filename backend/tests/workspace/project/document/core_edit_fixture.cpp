// The core edit tests' document.

#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include "corvane/src/document/clip/core/timeline/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace core_edit_fixture
{

namespace
{

namespace fixture_ids = document_edit_fixture::ids;
using cd::ScalarValue;
using cd::clip::core::timeline::Beats;
using cd::clip::core::timeline::Lane;
using cd::clip::core::timeline::Timeline;

// Builds the lanes before the clip, since Clip::create takes the finished timeline as its core.
// The lanes hold just ids and beats; the records behind those ids go into clip.instances below.
// The two sets must match: the lanes place four ids, and the same four are emplaced.
cd::clip::Clip arrangement_clip()
{
    auto timeline = Timeline::create(beats(16));
    EXPECT_TRUE(timeline.ok());
    // Lane index 0, with placements at beats 0, 2 and 4 inside the 16-beat body.
    timeline->insert_lane(
        0, ids::drums_lane,
        Lane{"Drums", {{ids::kick_a, beats(0)}, {ids::lead_a, beats(2)}, {ids::kick_b, beats(4)}}});
    timeline->insert_lane(1, ids::keys_lane, Lane{std::nullopt, {{ids::lead_b, beats(1)}}});
    // The timeline is moved into the clip here, so any further lane must be inserted above this
    // line.
    cd::clip::Clip clip = cd::clip::Clip::create("Arrangement", std::move(*timeline));
    // The four instances carry different input values, so a test that reads the wrong instance
    // sees a wrong number. All four are exact binary fractions, so they compare equal without a
    // tolerance.
    clip.instances.emplace(ids::kick_a, kick_instance(0.25f, 90.0f));
    clip.instances.emplace(ids::lead_a, lead_instance(0.125f));
    clip.instances.emplace(ids::kick_b, kick_instance(0.5f, 140.0f));
    clip.instances.emplace(ids::lead_b, lead_instance(0.875f));
    return clip;
}

// Joins a core to the records its child ids refer to. Nothing here checks that the ids in children
// are those the core lists, so a caller has to keep both in step.
cd::clip::Clip child_clip(std::string name, cd::clip::core::AnyClipCore core,
                          std::vector<std::pair<cd::InstanceId, cd::clip::ClipInstance>> children,
                          std::vector<std::pair<cd::CoreInputId, ScalarValue>> values)
{
    cd::clip::Clip clip = cd::clip::Clip::create(std::move(name), std::move(core));
    for (auto& [id, record] : children)
        clip.instances.emplace(id, std::move(record));
    // Clip::create may already hold a default under the id, so the value has to replace it; a
    // plain insertion would leave the default standing.
    for (auto& [id, value] : values)
        clip.core_input_values.insert_or_assign(id, value);
    return clip;
}

void insert_top_level(cd::Document& document, const cd::ClipId& id, cd::clip::Clip clip)
{
    // The empty location names no folder and no index, which puts the clip at the end of the top
    // level. A refusal is reported as a test failure, but building goes on.
    EXPECT_TRUE(document.insert_clip(id, cd::tree::TreeLocation{}, std::move(clip)).ok());
}

} // namespace

Beats beats(double count)
{
    // Rounds to the nearest tick instead of cutting off, so a product that falls a hair below a
    // whole tick isn't stored one tick short.
    return Beats{static_cast<std::int64_t>(std::llround(count * Beats::ticks_per_beat))};
}

cd::clip::ClipInstance kick_instance(float level, float tempo)
{
    return cd::clip::ClipInstance{fixture_ids::kick,
                                  {{fixture_ids::kick_level, ScalarValue::decimal(level)}},
                                  {{cd::clip::context::ContextKind::tempo, ScalarValue::decimal(tempo)}}};
}

// The context list stays empty, so unlike a kick instance this one sets no tempo of its own.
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

} // namespace core_edit_fixture

namespace core_edit_fixture
{

// Appends to a fresh core edit document, so the order of the calls is the order at the top level:
// Verses, Repeat, Idle, Pick and Dice, after the arrangement.
cd::Document child_core_document()
{
    using namespace cd::clip::core;
    cd::Document document = core_edit_document();
    insert_top_level(document, ids::verses,
                     child_clip("Verses", sequence::SequenceCore{{ids::verse_a, ids::verse_b, ids::verse_c}},
                                {{ids::verse_a, kick_instance(0.25f, 90.0f)},
                                 {ids::verse_b, lead_instance(0.125f)},
                                 {ids::verse_c, kick_instance(0.5f, 140.0f)}},
                                {}));
    insert_top_level(document, ids::repeat,
                     child_clip("Repeat", loop::LoopCore{ids::repeated, loop::LoopMode::count},
                                {{ids::repeated, lead_instance(0.875f)}},
                                {{cd::CoreInputId::checked("count"), ScalarValue::integer(4)},
                                 {cd::CoreInputId::checked("condition"), ScalarValue::boolean(false)}}));
    // No child id, no records and no values, so its inputs stay as Clip::create left them.
    insert_top_level(document, ids::idle, child_clip("Idle", loop::LoopCore{}, {}, {}));
    // Clip::create holds each declared input at its default; the fixture's values replace those.
    insert_top_level(document, ids::pick,
                     child_clip("Pick",
                                choice::ChoiceCore{{ids::pick_a, ids::pick_b, ids::pick_c},
                                                   {choice::ChoiceMode::Selection{}}},
                                {{ids::pick_a, kick_instance(1.0f, 120.0f)},
                                 {ids::pick_b, lead_instance(0.5f)},
                                 {ids::pick_c, lead_instance(0.25f)}},
                                {{cd::CoreInputId::checked("selection"), ScalarValue::integer(2)}}));
    // Weight inputs are keyed by an id derived from the child's instance id, not by its position.
    // The weights 0.5, 2 and 1 add up to 3.5, so they aren't normalised shares.
    insert_top_level(
        document, ids::dice,
        child_clip(
            "Dice",
            choice::ChoiceCore{{ids::dice_a, ids::dice_b, ids::dice_c}, {choice::ChoiceMode::Random{7}}},
            {{ids::dice_a, kick_instance(0.75f, 100.0f)},
             {ids::dice_b, lead_instance(0.375f)},
             {ids::dice_c, kick_instance(0.125f, 80.0f)}},
            {{choice::ChoiceCore::weight_input_id(ids::dice_a), ScalarValue::decimal(0.5f)},
             {choice::ChoiceCore::weight_input_id(ids::dice_b), ScalarValue::decimal(2.0f)},
             {choice::ChoiceCore::weight_input_id(ids::dice_c), ScalarValue::decimal(1.0f)}}));
    return document;
}

} // namespace core_edit_fixture
