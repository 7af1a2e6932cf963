// The core queries over the seven kinds: named instances, declared inputs and their declarations, output
// types, member inputs, and what a change of choice mode removes.

#include "corvane/src/document/clip/core/any_clip_core.h"

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

namespace document_clip_core_any_clip_core_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::clip::core;
using corvane_test::id_of;

InstanceId instance(std::uint8_t n)
{
    return id_of<InstanceId>(n);
}

// The text that follows the colon in identifiers such as "enabled:" and "weight:", so the expected
// lists are built with the same spelling the core has to produce.
std::string text_of(InstanceId id)
{
    return id.to_string();
}

std::vector<std::string> texts(const std::vector<CoreInputId>& ids)
{
    std::vector<std::string> out;
    for (const CoreInputId& id : ids)
        out.push_back(id.to_string());
    return out;
}

choice::ChoiceMode selection_mode()
{
    return {choice::ChoiceMode::Selection{}};
}
choice::ChoiceMode random_mode()
{
    return {choice::ChoiceMode::Random{42}};
}

// Lane 0 holds instance 2 and lane 1 holds instance 1, so the named instances must come out as 2,
// 1, by lane and not by identifier.
timeline::Timeline placed_timeline()
{
    timeline::Timeline t = *timeline::Timeline::create(timeline::Beats{0});
    t.insert_lane(0, id_of<LaneId>(1), timeline::Lane{std::nullopt, {{instance(2), timeline::Beats{3}}}});
    t.insert_lane(1, id_of<LaneId>(2), timeline::Lane{std::nullopt, {{instance(1), timeline::Beats{5}}}});
    return t;
}

// One core with the answers expected of it. The order of both lists counts, and so do repeats: a
// sequence of b, a, b names b twice.
struct KindCase
{
    const char* name;
    AnyClipCore core;
    std::vector<InstanceId> named;
    std::vector<std::string> ids;
    // A declared-looking id this core answers none for.
    std::string undeclared;
};

// The undeclared texts are near misses on purpose: another case ("Count"), a trailing space, a
// bare prefix without an instance, an instance that is not a layer, or the input of the other
// choice mode. A look-up that matched loosely would accept one of them. Choice and loop appear in
// both modes, with and without members, because the mode decides which inputs exist.
std::vector<KindCase> kind_cases()
{
    InstanceId a = instance(1);
    InstanceId b = instance(2);
    AssetId asset = id_of<AssetId>(9);
    return {
        {"audio", AnyClipCore(audio::AudioCore{asset, {}, {audio::LoadMode::InMemory{}}}), {}, {}, "bpm"},
        {"empty stack", AnyClipCore(stack::StackCore{}), {}, {}, "enabled:"},
        {"stack",
         AnyClipCore(stack::StackCore{{a, b}}),
         {a, b},
         {"enabled:" + text_of(a), "enabled:" + text_of(b)},
         "enabled:" + text_of(instance(3))},
        {"sequence", AnyClipCore(sequence::SequenceCore{{b, a, b}}), {b, a, b}, {}, "bpm"},
        {"choice by selection",
         AnyClipCore(choice::ChoiceCore{{a, b}, selection_mode()}),
         {a, b},
         {"selection"},
         "weight:" + text_of(a)},
        {"choice at random",
         AnyClipCore(choice::ChoiceCore{{a, b}, random_mode()}),
         {a, b},
         {"weight:" + text_of(a), "weight:" + text_of(b)},
         "selection"},
        {"choice at random without options",
         AnyClipCore(choice::ChoiceCore{{}, random_mode()}),
         {},
         {},
         "selection"},
        {"choice by selection without options",
         AnyClipCore(choice::ChoiceCore{{}, selection_mode()}),
         {},
         {"selection"},
         "weight:"},
        {"loop forever with child",
         AnyClipCore(loop::LoopCore{a, loop::LoopMode::forever}),
         {a},
         {"condition"},
         "count"},
        {"loop forever without child",
         AnyClipCore(loop::LoopCore{std::nullopt, loop::LoopMode::forever}),
         {},
         {"condition"},
         "count"},
        {"loop counting with child",
         AnyClipCore(loop::LoopCore{b, loop::LoopMode::count}),
         {b},
         {"condition", "count"},
         "Count"},
        {"loop counting without child",
         AnyClipCore(loop::LoopCore{std::nullopt, loop::LoopMode::count}),
         {},
         {"condition", "count"},
         "condition "},
        {"notes", AnyClipCore(*notes::NotesCore::create(timeline::Beats{0})), {}, {"bpm"}, "BPM"},
        {"timeline", AnyClipCore(placed_timeline()), {b, a}, {"bpm"}, "tempo"},
    };
}

TEST(AnyClipCore, NamedInstancesAndDeclaredInputs)
{
    for (const KindCase& c : kind_cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.core.named_instances(), c.named);
        EXPECT_EQ(texts(c.core.core_input_ids()), c.ids);
        // Every declared id has its CoreInputSpec, found by its exact text.
        for (const CoreInputId& id : c.core.core_input_ids())
            EXPECT_TRUE(c.core.core_input_spec(id).has_value()) << id.view();
        // The identifier itself can be built from any of these texts, so the empty answer comes
        // from the core's own look-up.
        EXPECT_EQ(c.core.core_input_spec(CoreInputId::checked(c.undeclared)), std::nullopt);
    }
}

TEST(AnyClipCore, SpecsOfEachKind)
{
    InstanceId a = instance(1);
    InstanceId b = instance(2);
    // The variable takes the name of the namespace. Look-up of a name before :: ignores variables,
    // so stack:: still means the namespace, and the same holds for loop and choice below.
    AnyClipCore stack({stack::StackCore{{a, b}}});
    // The display name counts layers from 1, so b at index 1 is "Layer 2".
    EXPECT_EQ(*stack.core_input_spec(CoreInputId::checked("enabled:" + text_of(b))),
              (io::CoreInputSpec{io::BoolInput{"Layer 2 Enabled", true}}));

    AnyClipCore loop({loop::LoopCore{a, loop::LoopMode::count}});
    EXPECT_EQ(*loop.core_input_spec(CoreInputId::checked("condition")),
              (io::CoreInputSpec{io::BoolInput{"Condition", true}}));
    // std::get throws if the input is declared as another type, so the type is checked along with
    // the values.
    auto count = std::get<io::IntegerInput>(loop.core_input_spec(CoreInputId::checked("count"))->value);
    EXPECT_EQ(count.name(), "Count");
    EXPECT_EQ(count.min(), 0);
    EXPECT_EQ(count.max(), std::nullopt);
    EXPECT_EQ(count.default_value(), 2);
    EXPECT_EQ(count.start_depth(), 1.0f);
    // The count has no maximum and so no span to take a depth from; the interval is a fixed 32
    // either way.
    EXPECT_EQ(count.depth_interval(), (std::pair{-32.0f, 32.0f}));

    struct SelectionCase
    {
        std::size_t options;
        std::int32_t max;
        float start_depth;
    };
    // The maximum is the last option's index: 3 options give 2. With no options it stays at 0
    // instead of dropping to -1, so the range is never inverted. Where the range is the single
    // value 0 the starting depth is 0 as well, since there is nothing to move through.
    for (SelectionCase s : {SelectionCase{0, 0, 0.0f}, SelectionCase{1, 0, 0.0f}, SelectionCase{3, 2, 1.0f}})
    {
        SCOPED_TRACE(s.options);
        std::vector<InstanceId> options;
        for (std::size_t i = 0; i < s.options; ++i)
            options.push_back(instance(static_cast<std::uint8_t>(i + 1)));
        AnyClipCore choice({choice::ChoiceCore{options, selection_mode()}});
        auto selection =
            std::get<io::IntegerInput>(choice.core_input_spec(CoreInputId::checked("selection"))->value);
        EXPECT_EQ(selection.name(), "Selection");
        EXPECT_EQ(selection.min(), 0);
        EXPECT_EQ(selection.max(), s.max);
        EXPECT_EQ(selection.default_value(), 0);
        EXPECT_EQ(selection.start_depth(), s.start_depth);
        EXPECT_EQ(selection.depth_bound(), (io::DepthBound{io::DepthBound::FromSpan{}}));
        // The bound follows the span from minimum to maximum, so 3 options give -2 to 2. For a
        // span of zero the lower end is negative zero, which compares equal to zero.
        EXPECT_EQ(selection.depth_interval(),
                  (std::pair{-static_cast<float>(s.max), static_cast<float>(s.max)}));
    }

    AnyClipCore random({choice::ChoiceCore{{a, b}, random_mode()}});
    auto weight = std::get<io::NumberInput>(
        random.core_input_spec(CoreInputId::checked("weight:" + text_of(b)))->value);
    EXPECT_EQ(weight.name(), "Option 2 Weight");
    EXPECT_EQ(weight.min(), 0.0f);
    EXPECT_EQ(weight.max(), std::nullopt);
    EXPECT_EQ(weight.default_value(), 1.0f);
    EXPECT_EQ(weight.drag(), (std::pair{0.1f, 20.0f}));
    EXPECT_EQ(weight.start_depth(), 1.0f);
    // Like the loop count, a weight has no maximum, so its depth interval is a fixed 10 either
    // way.
    EXPECT_EQ(weight.depth_interval(), (std::pair{-10.0f, 10.0f}));

    // Notes and timeline must declare the same tempo input, so both go through one set of checks.
    for (AnyClipCore core : {AnyClipCore(*notes::NotesCore::create(timeline::Beats{0})),
                             AnyClipCore(*timeline::Timeline::create(timeline::Beats{0}))})
    {
        auto bpm = std::get<io::NumberInput>(core.core_input_spec(CoreInputId::checked("bpm"))->value);
        EXPECT_EQ(bpm.name(), "BPM");
        EXPECT_EQ(bpm.min(), 20.0f);
        EXPECT_EQ(bpm.max(), 999.0f);
        EXPECT_EQ(bpm.default_value(), 120.0f);
        EXPECT_EQ(bpm.drag(), (std::pair{1.0f, 2.0f}));
        EXPECT_EQ(bpm.start_depth(), 30.0f);
        // The whole span in both directions: 999 - 20 = 979. Full depth can therefore carry the
        // tempo from one end of its range to the other.
        EXPECT_EQ(bpm.depth_interval(), (std::pair{-979.0f, 979.0f}));
    }
}

TEST(AnyClipCore, OutputTypes)
{
    asset::AssetRegistry assets;
    // The two entries differ only in their channel layout, so a difference in the output types
    // below can come from nothing else.
    auto entry = [](data_type::ChannelLayout layout)
    {
        asset::AudioAssetMeta meta;
        meta.channel_layout = layout;
        return asset::AssetEntry{*asset::BundlePath::from_text("assets/a.wav"), "a.wav", {}, {}, 0, meta};
    };
    AssetId mono = id_of<AssetId>(1);
    AssetId stereo = id_of<AssetId>(2);
    assets.insert(mono, entry(data_type::ChannelLayout::mono));
    assets.insert(stereo, entry(data_type::ChannelLayout::stereo));
    OutputId output = OutputId::checked("output");

    // The core holds just the asset's identifier. Its output type depends on the layout found in
    // the registry, which is why output_type takes the registry as an argument.
    auto audio = [](AssetId id) {
        return AnyClipCore(audio::AudioCore{id, {}, {audio::LoadMode::Stream{250}}});
    };
    EXPECT_EQ(audio(mono).output_type(output, assets),
              (OutputType{"Output", data_type::ChannelType::audio(data_type::ChannelLayout::mono)}));
    EXPECT_EQ(audio(stereo).output_type(output, assets),
              (OutputType{"Output", data_type::ChannelType::audio(data_type::ChannelLayout::stereo)}));
    AnyClipCore notes({*notes::NotesCore::create(timeline::Beats{0})});
    EXPECT_EQ(notes.output_type(output, assets), (OutputType{"Notes", data_type::ChannelType::notes()}));

    // The identifier is matched exactly and with its case: "Output" is the name shown for the
    // output "output", not another way to ask for it.
    for (const char* other : {"Output", "position", "tail_dist", ""})
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(audio(mono).output_type(OutputId::checked(other), assets), std::nullopt);
        EXPECT_EQ(notes.output_type(OutputId::checked(other), assets), std::nullopt);
    }
    for (const KindCase& c : kind_cases())
    {
        // Audio and notes, shown above to have an output, are passed over by their kind number.
        // These two numbers have to keep naming those kinds, or the loop would test one of them
        // and skip another.
        if (c.core.kind() == 0 || c.core.kind() == 5)
            continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.core.output_type(output, assets), std::nullopt);
    }
}

// Only kinds that give each member an input of its own answer here: a stack, and a choice at
// random. A choice by selection has one input for all its options, and a sequence or loop has none
// per member, so they answer none even for an instance they hold.
TEST(AnyClipCore, MemberInputIds)
{
    InstanceId a = instance(1);
    InstanceId b = instance(2);
    EXPECT_EQ(AnyClipCore(stack::StackCore{{a, b}}).member_input_id(b),
              CoreInputId::checked("enabled:" + text_of(b)));
    // The instance must be a member; the core does not build an identifier for one it does not
    // list.
    EXPECT_EQ(AnyClipCore(stack::StackCore{{a}}).member_input_id(b), std::nullopt);
    EXPECT_EQ(AnyClipCore(choice::ChoiceCore{{a, b}, random_mode()}).member_input_id(a),
              CoreInputId::checked("weight:" + text_of(a)));
    EXPECT_EQ(AnyClipCore(choice::ChoiceCore{{a, b}, selection_mode()}).member_input_id(a), std::nullopt);
    EXPECT_EQ(AnyClipCore(sequence::SequenceCore{{a}}).member_input_id(a), std::nullopt);
    EXPECT_EQ(AnyClipCore(loop::LoopCore{a, loop::LoopMode::count}).member_input_id(a), std::nullopt);
}

// Asks which inputs of the present mode are lost when the given mode replaces it. Going from
// selection to random loses "selection", and going back loses one weight per option. Inputs the
// new mode would bring in are not part of the answer.
TEST(ChoiceCore, SelectionOptionsOfAModeChange)
{
    InstanceId a = instance(1);
    InstanceId b = instance(2);
    choice::ChoiceCore by_selection{{a, b}, selection_mode()};
    choice::ChoiceCore at_random{{a, b}, random_mode()};
    EXPECT_EQ(texts(by_selection.selection_options(random_mode())), std::vector<std::string>{"selection"});
    EXPECT_EQ(texts(at_random.selection_options(selection_mode())),
              (std::vector<std::string>{"weight:" + text_of(a), "weight:" + text_of(b)}));
    EXPECT_TRUE(by_selection.selection_options(selection_mode()).empty());
    // Another seed is the same mode as far as inputs go.
    EXPECT_TRUE(at_random.selection_options({choice::ChoiceMode::Random{7}}).empty());
    // The static form works from a list of options and a mode without a core. Random mode makes
    // one weight per option, so no options means no inputs, unlike selection mode, which declares
    // its input even then.
    EXPECT_EQ(texts(choice::ChoiceCore::mode_input_ids({}, random_mode())), std::vector<std::string>{});
}

TEST(NotesCore, RefusesANegativeBodyLength)
{
    // The error carries the refused length, so a caller can report the value without keeping it.
    EXPECT_EQ(notes::NotesCore::create(timeline::Beats{-1}).error(), timeline::NegativeBodyLength{{-1}});
    notes::NotesCore core = *notes::NotesCore::create(timeline::Beats{10});
    core.notes().emplace(id_of<notes::NoteId>(1), notes::Note{{0}, {5}, 60.0f, 0.8f});
    // Taken after the note is added, so the comparison shows that a refused length leaves the
    // notes as well as the length untouched.
    const notes::NotesCore before = core;
    EXPECT_EQ(core.set_body_length(timeline::Beats{-5}).error(), timeline::NegativeBodyLength{{-5}});
    EXPECT_EQ(core, before);
    // A successful change returns the previous length, 10, which is what a caller needs to undo
    // it. Zero is the smallest length allowed, and it is accepted even while the core still holds
    // a note.
    EXPECT_EQ(*core.set_body_length(timeline::Beats{0}), timeline::Beats{10});
    EXPECT_EQ(core.body_length(), timeline::Beats{0});
}

} // namespace document_clip_core_any_clip_core_test
