// Undo labels: one row per kind of every union, enumerated from the unions so that a kind without a row
// fails, and the two labels that read the edit's values.

#include "backend/src/workspace/project/document/undo_label.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace workspace_project_document_undo_label_test
{

using namespace backend::workspace::project::document;
namespace cd = corvane::document;
using Labels = std::vector<std::string_view>;

template <class T> T sample();

template <class T> struct IsVariant : std::false_type
{
};
template <class... A> struct IsVariant<std::variant<A...>> : std::true_type
{
};

// Stands for any field of `Parent` (but `Parent` itself, which would pick the copy constructor).
template <class Parent> struct AnyField
{
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Parent>) operator U() const { return sample<U>(); }
};

// The fewest fields that build a kind are taken; the rest keep their defaults, as they are meant to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Some value of every kind an edit holds, so that the table reaches each kind without a hand-written edit
// per row: default values where there are some, the first alternative of a variant, a field-by-field
// aggregate, and a made one for the classes built only through their factories.
template <class T> T sample()
{
    using A = AnyField<T>;
    if constexpr (std::is_same_v<T, cd::ScalarValue>)
        return cd::ScalarValue::decimal(0);
    else if constexpr (std::is_same_v<T, cd::Source>)
        return cd::Source::input(cd::ClipInputId{});
    else if constexpr (std::is_same_v<T, cd::asset::BundlePath>)
        return cd::asset::BundlePath::from_text("audio/kick.wav").value();
    else if constexpr (std::is_same_v<T, cd::clip::mixer::StepKind>)
        return cd::clip::mixer::StepKind::send(cd::ChannelId{});
    else if constexpr (std::is_same_v<T, cd::data_type::ChannelType>)
        return cd::data_type::ChannelType::notes();
    else if constexpr (std::is_same_v<T, cd::tree::ClipTreeEntry>)
        return cd::tree::ClipTreeEntry::clip(cd::ClipId{});
    else if constexpr (std::is_default_constructible_v<T>)
        return T{};
    else if constexpr (IsVariant<T>::value)
        return T(std::in_place_index<0>, sample<std::variant_alternative_t<0, T>>());
    else if constexpr (requires { T{A{}}; })
        return T{A{}};
    else if constexpr (requires { T{A{}, A{}}; })
        return T{A{}, A{}};
    else if constexpr (requires { T{A{}, A{}, A{}}; })
        return T{A{}, A{}, A{}};
    else if constexpr (requires { T{A{}, A{}, A{}, A{}}; })
        return T{A{}, A{}, A{}, A{}};
    else
        static_assert(sizeof(T) == 0, "no sample for this field; add a case above");
}

#pragma GCC diagnostic pop

// Builds each kind of `Union` in turn, wraps it into a document edit and checks its label against the row of
// the same position; a union with more kinds than rows fails.
template <class Union, class Wrap> void check_union(const char* name, const Labels& expected, Wrap wrap)
{
    using Value = typename Union::Value;
    ASSERT_EQ(expected.size(), std::variant_size_v<Value>) << name << ": every kind needs a row";
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (
            [&]
            {
                const DocumentEdit edit = wrap(
                    Union{Value(std::in_place_index<I>, sample<std::variant_alternative_t<I, Value>>())});
                EXPECT_EQ(workspace_undo_label(edit), expected[I]) << name << " kind " << I;
            }(),
            ...);
    }
    (std::make_index_sequence<std::variant_size_v<Value>>{});
}

DocumentEdit on_clip(ClipEdit edit)
{
    return DocumentEdit{DocumentEdit::Clip{cd::ClipId{}, std::move(edit)}};
}

template <class Part> DocumentEdit part_on_clip(Part part)
{
    return on_clip(ClipEdit{std::move(part)});
}

TEST(UndoLabel, EveryKindOfEveryUnionHasItsLabel)
{
    // A default clip edit's ClearInputValue targets a core input; the instance context case is below.
    check_union<DocumentEdit>("DocumentEdit",
                              {"Rename Project", "Set Authors", "Edit Description", "Change Sample Rate",
                               "Change Tempo", "Import Audio", "Remove Audio", "Reload Audio File",
                               "Add Clip", "Add Clip Placement", "Delete Clip", "Add Folder", "Delete Folder",
                               "Move Item", "Rename Folder", "Rename Clip"},
                              [](DocumentEdit edit) { return edit; });
    check_union<ClipEdit>("ClipEdit",
                          {"Rename Clip",
                           "Edit Clip Description",
                           "Set Clip Color",
                           "Set Clip Visibility",
                           "Connect Source",
                           "Disconnect Source",
                           "Set Input Value",
                           "Reset Input Value",
                           "Set Modulation",
                           "Set Base",
                           "Clear Base",
                           "Connect Channel",
                           "Disconnect Channel",
                           "Add Input",
                           "Add Modulator",
                           "Add Channel",
                           "Set Head Start",
                           "Add Note",
                           "Add Stage",
                           "Add Option",
                           "Replace Loop Content",
                           "Add Layer",
                           "Insert Lane"},
                          on_clip);
    check_union<InputEdit>("InputEdit",
                           {"Add Input", "Remove Input", "Move Input", "Rename Input",
                            "Edit Input Description", "Set Input Setting"},
                           part_on_clip<InputEdit>);
    check_union<ModulatorEdit>("ModulatorEdit", {"Add Modulator", "Remove Modulator", "Rename Modulator"},
                               part_on_clip<ModulatorEdit>);
    check_union<MixerEdit>("MixerEdit",
                           {"Add Channel", "Remove Channel", "Set Channel Type", "Add Device",
                            "Remove Device", "Move Device", "Rename Channel", "Add Output", "Remove Output",
                            "Bypass Device", "Rename Device"},
                           part_on_clip<MixerEdit>);
    check_union<AudioEdit>(
        "AudioEdit", {"Set Head Start", "Set Body Start", "Set Tail Start", "Set Tail End", "Set Streaming"},
        part_on_clip<AudioEdit>);
    check_union<NotesEdit>(
        "NotesEdit",
        {"Add Note", "Delete Note", "Move Note", "Resize Note", "Set Note Velocity", "Set Body Length"},
        part_on_clip<NotesEdit>);
    check_union<SequenceEdit>("SequenceEdit", {"Add Stage", "Remove Stage", "Move Stage"},
                              part_on_clip<SequenceEdit>);
    check_union<ChoiceEdit>("ChoiceEdit", {"Add Option", "Remove Option", "Move Option", "Set Choice Mode"},
                            part_on_clip<ChoiceEdit>);
    check_union<LoopEdit>("LoopEdit", {"Replace Loop Content", "Set Loop Mode"}, part_on_clip<LoopEdit>);
    check_union<StackEdit>("StackEdit", {"Add Layer", "Remove Layer", "Move Layer"}, part_on_clip<StackEdit>);
    check_union<TimelineEdit>("TimelineEdit",
                              {"Insert Lane", "Remove Lane", "Move Lane", "Rename Lane", "Set Body Length",
                               "Place Clip", "Remove Item", "Move Item"},
                              part_on_clip<TimelineEdit>);
}

TEST(UndoLabel, ClearingAnInstanceContextInheritsTheTempoAndAnyOtherTargetResets)
{
    using P = cd::InputPath;
    const struct
    {
        const char* name;
        P target;
        std::string_view label;
    } rows[] = {
        {"instance context", P{P::InstanceContext{}}, "Inherit Tempo"},
        {"core input", P{P::CoreInput{}}, "Reset Input Value"},
        {"instance input", P{P::InstanceInput{}}, "Reset Input Value"},
        {"device parameter", P{P::DeviceParam{}}, "Reset Input Value"},
        {"modulator parameter", P{P::ModulatorParam{}}, "Reset Input Value"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(workspace_undo_label(on_clip(ClipEdit{ClipEdit::ClearInputValue{row.target}})), row.label)
            << row.name;
}

} // namespace workspace_project_document_undo_label_test
