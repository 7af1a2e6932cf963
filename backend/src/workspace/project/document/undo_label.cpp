// Every visit names each kind of its union, so a kind added later fails to compile until it has a label.

#include "backend/src/workspace/project/document/undo_label.h"

#include "base/src/overloaded.h"

#include <string_view>
#include <variant>

namespace backend::workspace::project::document
{

namespace
{

using base::Overloaded;
using L = std::string_view;

// Reached from the clip overload below when the clip edit holds an InputEdit. The view it returns
// points at a string literal, which lives as long as the program, so the label stays valid after
// the edit itself is gone. The other part helpers rely on the same rule: a text built at run time
// could not be returned this way.
L input_label(const InputEdit& edit)
{
    using E = InputEdit;
    // The handlers look at the kind alone and ignore what the edit carries, so two renames of
    // different inputs get the same label.
    return std::visit(Overloaded{[](const E::Insert&) { return L{"Add Input"}; },
                                 [](const E::Remove&) { return L{"Remove Input"}; },
                                 [](const E::Move&) { return L{"Move Input"}; },
                                 [](const E::Rename&) { return L{"Rename Input"}; },
                                 [](const E::SetDescription&) { return L{"Edit Input Description"}; },
                                 [](const E::SetSetting&) { return L{"Set Input Setting"}; }},
                      edit.value);
}

// Covers adding, removing and renaming a modulator. Mapping a modulation and setting or clearing a
// base are kinds of ClipEdit itself, so their labels are in the clip overload and not here.
L modulator_label(const ModulatorEdit& edit)
{
    using E = ModulatorEdit;
    return std::visit(Overloaded{[](const E::Insert&) { return L{"Add Modulator"}; },
                                 [](const E::Remove&) { return L{"Remove Modulator"}; },
                                 [](const E::Rename&) { return L{"Rename Modulator"}; }},
                      edit.value);
}

// Channels, outputs and the steps of a channel share one union, so the label has to say which of
// them was touched.
L mixer_label(const MixerEdit& edit)
{
    using E = MixerEdit;
    // Steps read as devices to the user: InsertDevice, RemoveStep, MoveStep and SetStepLabel all
    // end in "Device". The handler for SetStepBypassed does not read the edit, so the text is
    // "Bypass Device" whatever value is being set.
    return std::visit(Overloaded{[](const E::InsertChannel&) { return L{"Add Channel"}; },
                                 [](const E::RemoveChannel&) { return L{"Remove Channel"}; },
                                 [](const E::SetChannelDataType&) { return L{"Set Channel Type"}; },
                                 [](const E::InsertDevice&) { return L{"Add Device"}; },
                                 [](const E::RemoveStep&) { return L{"Remove Device"}; },
                                 [](const E::MoveStep&) { return L{"Move Device"}; },
                                 [](const E::RenameChannel&) { return L{"Rename Channel"}; },
                                 [](const E::InsertOutput&) { return L{"Add Output"}; },
                                 [](const E::RemoveOutput&) { return L{"Remove Output"}; },
                                 [](const E::SetStepBypassed&) { return L{"Bypass Device"}; },
                                 [](const E::SetStepLabel&) { return L{"Rename Device"}; }},
                      edit.value);
}

L audio_label(const AudioEdit& edit)
{
    using E = AudioEdit;
    // Each boundary of the audio has a label of its own, so moving the head start and then the
    // tail end leaves two distinct texts. SetLoadMode reads "Set Streaming" for whichever mode the
    // edit carries.
    return std::visit(Overloaded{[](const E::SetHeadStart&) { return L{"Set Head Start"}; },
                                 [](const E::SetBodyStart&) { return L{"Set Body Start"}; },
                                 [](const E::SetTailStart&) { return L{"Set Tail Start"}; },
                                 [](const E::SetTailEnd&) { return L{"Set Tail End"}; },
                                 [](const E::SetLoadMode&) { return L{"Set Streaming"}; }},
                      edit.value);
}

L notes_label(const NotesEdit& edit)
{
    using E = NotesEdit;
    // "Set Body Length" is also the text of the timeline kind of that name, so a label does not
    // identify the edit kind. Nothing should map a label back to an edit.
    return std::visit(Overloaded{[](const E::Insert&) { return L{"Add Note"}; },
                                 [](const E::Remove&) { return L{"Delete Note"}; },
                                 [](const E::Move&) { return L{"Move Note"}; },
                                 [](const E::Resize&) { return L{"Resize Note"}; },
                                 [](const E::SetVelocity&) { return L{"Set Note Velocity"}; },
                                 [](const E::SetBodyLength&) { return L{"Set Body Length"}; }},
                      edit.value);
}

L sequence_label(const SequenceEdit& edit)
{
    using E = SequenceEdit;
    // The structural kinds follow one pattern, a verb and the part's noun. The choice and stack
    // helpers use the same verbs for options and layers.
    return std::visit(Overloaded{[](const E::InsertStage&) { return L{"Add Stage"}; },
                                 [](const E::RemoveStage&) { return L{"Remove Stage"}; },
                                 [](const E::MoveStage&) { return L{"Move Stage"}; }},
                      edit.value);
}

L choice_label(const ChoiceEdit& edit)
{
    using E = ChoiceEdit;
    // SetMode gets "Set Choice Mode" and the loop's SetMode gets "Set Loop Mode": naming the
    // clip's content keeps the two apart in the history.
    return std::visit(Overloaded{[](const E::InsertOption&) { return L{"Add Option"}; },
                                 [](const E::RemoveOption&) { return L{"Remove Option"}; },
                                 [](const E::MoveOption&) { return L{"Move Option"}; },
                                 [](const E::SetMode&) { return L{"Set Choice Mode"}; }},
                      edit.value);
}

L loop_label(const LoopEdit& edit)
{
    using E = LoopEdit;
    // There is no add or remove label here because the union has no such kinds; a loop's child is
    // only ever replaced.
    return std::visit(Overloaded{[](const E::ReplaceChild&) { return L{"Replace Loop Content"}; },
                                 [](const E::SetMode&) { return L{"Set Loop Mode"}; }},
                      edit.value);
}

L stack_label(const StackEdit& edit)
{
    using E = StackEdit;
    return std::visit(Overloaded{[](const E::InsertLayer&) { return L{"Add Layer"}; },
                                 [](const E::RemoveLayer&) { return L{"Remove Layer"}; },
                                 [](const E::MoveLayer&) { return L{"Move Layer"}; }},
                      edit.value);
}

// Takes the forward edit or an inverse alike, and the text follows the kind it is given. A
// RemoveLane reads "Remove Lane", while the InsertLane that would undo it reads "Insert Lane",
// even when it brings items back.
L timeline_label(const TimelineEdit& edit)
{
    using E = TimelineEdit;
    // The handlers stand in the order of the variant in timeline_edit.h, which makes the two lists
    // easy to compare, but std::visit picks by type and not by position. PlaceItem reads "Place
    // Clip" because it adds an instance of a clip, and "Move Item" is shared with the document's
    // MoveEntry.
    return std::visit(Overloaded{[](const E::InsertLane&) { return L{"Insert Lane"}; },
                                 [](const E::RemoveLane&) { return L{"Remove Lane"}; },
                                 [](const E::MoveLane&) { return L{"Move Lane"}; },
                                 [](const E::RenameLane&) { return L{"Rename Lane"}; },
                                 [](const E::SetBodyLength&) { return L{"Set Body Length"}; },
                                 [](const E::PlaceItem&) { return L{"Place Clip"}; },
                                 [](const E::RemoveItem&) { return L{"Remove Item"}; },
                                 [](const E::MoveItem&) { return L{"Move Item"}; }},
                      edit.value);
}

} // namespace

// Labels the clip's own kinds directly and hands a part edit to the helper for its type. For
// example, a ClipEdit holding a NotesEdit::Move goes through notes_label and comes back as "Move
// Note".
std::string workspace_undo_label(const ClipEdit& edit)
{
    using E = ClipEdit;
    // std::visit needs one return type from all handlers. The part helpers return L, so the
    // literals here are wrapped in L as well; a bare literal would return a const char* and fail
    // to compile. The std::string is built once, around the chosen view.
    return std::string(std::visit(
        Overloaded{[](const E::Rename&) { return L{"Rename Clip"}; },
                   [](const E::SetDescription&) { return L{"Edit Clip Description"}; },
                   [](const E::SetColor&) { return L{"Set Clip Color"}; },
                   [](const E::SetPublic&) { return L{"Set Clip Visibility"}; },
                   [](const E::ConnectSource&) { return L{"Connect Source"}; },
                   [](const E::DisconnectSource&) { return L{"Disconnect Source"}; },
                   [](const E::SetInputValue&) { return L{"Set Input Value"}; },
                   [](const E::ClearInputValue& clear)
                   {
                       // Clearing an instance's context value lets it inherit the tempo again.
                       return std::holds_alternative<cd::InputPath::InstanceContext>(clear.target.value)
                                  ? L{"Inherit Tempo"}
                                  : L{"Reset Input Value"};
                   },
                   [](const E::SetModulationMapping&) { return L{"Set Modulation"}; },
                   [](const E::SetInputBase&) { return L{"Set Base"}; },
                   [](const E::ClearInputBase&) { return L{"Clear Base"}; },
                   [](const E::ConnectChannel&) { return L{"Connect Channel"}; },
                   [](const E::DisconnectChannel&) { return L{"Disconnect Channel"}; },
                   [](const InputEdit& part) { return input_label(part); },
                   [](const ModulatorEdit& part) { return modulator_label(part); },
                   [](const MixerEdit& part) { return mixer_label(part); },
                   [](const AudioEdit& part) { return audio_label(part); },
                   [](const NotesEdit& part) { return notes_label(part); },
                   [](const SequenceEdit& part) { return sequence_label(part); },
                   [](const ChoiceEdit& part) { return choice_label(part); },
                   [](const LoopEdit& part) { return loop_label(part); },
                   [](const StackEdit& part) { return stack_label(part); },
                   [](const TimelineEdit& part) { return timeline_label(part); }},
        edit.value));
}

// The entry point for a whole document edit. An edit of a clip is passed on to the clip overload,
// so its label names the change but not the clip: a TimelineEdit::MoveLane inside E::Clip ends up
// as "Move Lane".
std::string workspace_undo_label(const DocumentEdit& edit)
{
    using E = DocumentEdit;
    // The handlers return std::string and not a view because the SetContextValue label is joined
    // at run time, and a view of that temporary would dangle. The fixed texts must then be strings
    // too, to keep one return type. If the context's name is "X", the label is "Change X".
    return std::visit(Overloaded{[](const E::SetName&) { return std::string("Rename Project"); },
                                 [](const E::SetAuthors&) { return std::string("Set Authors"); },
                                 [](const E::SetDescription&) { return std::string("Edit Description"); },
                                 [](const E::SetSampleRate&) { return std::string("Change Sample Rate"); },
                                 [](const E::SetContextValue& set)
                                 { return "Change " + std::string(cd::clip::context::name(set.context)); },
                                 [](const E::InsertAsset&) { return std::string("Import Audio"); },
                                 [](const E::RemoveAsset&) { return std::string("Remove Audio"); },
                                 [](const E::ReplaceAsset&) { return std::string("Reload Audio File"); },
                                 [](const E::InsertClip&) { return std::string("Add Clip"); },
                                 [](const E::PlaceClip&) { return std::string("Add Clip Placement"); },
                                 [](const E::RemoveClip&) { return std::string("Delete Clip"); },
                                 [](const E::InsertFolder&) { return std::string("Add Folder"); },
                                 [](const E::RemoveFolder&) { return std::string("Delete Folder"); },
                                 [](const E::MoveEntry&) { return std::string("Move Item"); },
                                 [](const E::RenameFolder&) { return std::string("Rename Folder"); },
                                 [](const E::Clip& clip) { return workspace_undo_label(clip.edit); }},
                      edit.value);
}

} // namespace backend::workspace::project::document
