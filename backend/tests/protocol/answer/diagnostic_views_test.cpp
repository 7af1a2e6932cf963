/*
 * Pins the exact JSON text that the answer serializers give for diagnostics, their locations and
 * fields, and asset load failures. The tests build model values from the shared sample ids and run
 * a serializer through `written` when it writes a whole value, or through `members_written` when
 * it adds keyed members and needs an open object. The result is compared as a string, so member
 * order, wire names, nulls and empty lists all count. Where ids appear, the expected text goes
 * through `golden`, which swaps each $name for its UUID. The tests share nothing but constants, so
 * they can run in any order.
 */
#include "backend/src/protocol/answer/diagnostic_views.h"

#include "backend/tests/protocol/answer/fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol_answer_diagnostic_views_test
{

using namespace backend::protocol::answer;
using corvane::document::AssetId;
using corvane::document::ChannelId;
using corvane::document::ClipId;
using corvane::document::ClipInputId;
using corvane::document::CoreInputId;
using corvane::document::Diagnostic;
using corvane::document::DiagnosticLocation;
using corvane::document::InputPath;
using corvane::document::InstanceId;
using corvane::document::ModulatorId;
using corvane::document::Source;
using corvane::document::SourceRole;
using corvane::document::StepId;
using corvane::document::StoredValueTarget;
using corvane::document::ValueKind;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::mixer::ChannelTypeError;
using corvane::document::clip::mixer::ChannelTypeErrorKind;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane::run::LoadFailureCause;
using corvane::run::LoadFailureKind;
using protocol_answer_fixture::golden;
using protocol_answer_fixture::id_of;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;
using wobrix::io::stream::pool::AssetShapeMismatch;

// The byte given to each of these ids must agree with the table in the fixture's `golden`: 0xc1
// gives "c1000000-0000-0000-0000-0000000000c1", which is what "$clip" expands to. Changing one
// side alone breaks every golden that uses the name. The bytes all differ, so a serializer that
// mixes up two ids shows in the text.
const ClipId clip = id_of<ClipId>(0xc1);
// A second clip is needed wherever one clip points to another, and to make the order of a clip
// list visible.
const ClipId other_clip = id_of<ClipId>(0xc2);
const InstanceId instance = id_of<InstanceId>(0x11);
const ClipInputId input = id_of<ClipInputId>(0x22);
const ChannelId channel = id_of<ChannelId>(0x33);
const StepId step = id_of<StepId>(0x44);
const AssetId asset = id_of<AssetId>(0xa5);
const ModulatorId modulator = id_of<ModulatorId>(0x55);

// `serialize_diagnostic` writes a complete object by itself, so this goes through `written`;
// `members_written` would open an object first and leave the diagnostic where a key belongs. If
// the writer refuses the message, `written` records a failure and returns an empty string, so the
// caller's comparison fails too.
std::string diagnostic_text(const Diagnostic& diagnostic)
{
    return written([&](base::json::Writer& writer) { serialize_diagnostic(writer, diagnostic); });
}

// Each row pairs one diagnostic with its whole text: severity, then location, then a "kind" object
// that starts with its type. The location is not passed in but follows from the diagnostic's own
// ids: a clip with a channel gives "channel", a step as well gives "channel_step", and a target
// inside an instance gives "instance". A target that is a modulator parameter or core input falls
// back to "clip".
TEST(DiagnosticForm, EveryKindWritesSeverityLocationAndItsMembersInOrder)
{
    // The type has a name because the loop below spells it out; the other tables in these tests
    // use unnamed structs and `auto`.
    const struct Case
    {
        // Rows give one of the nested kinds, such as `Diagnostic::MissingAsset`, which converts to
        // `Diagnostic` here.
        Diagnostic diagnostic;
        // Holds the text before expansion, with $names still in it. The member shares its name
        // with the fixture function, but it is reached through `c.`, so the unqualified
        // `golden(...)` in the loop still calls the function.
        std::string golden;
    } cases[] = {
        {Diagnostic::DanglingInstanceRef{clip, instance, other_clip},
         R"({"severity":"error","location":{"type":"instance","clip":"$clip","instance":"$instance"},)"
         R"("kind":{"type":"dangling_instance_ref","clip":"$clip","instance":"$instance","missing":"$other_clip"}})"},
        {Diagnostic::DanglingTreePlacement{clip},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"dangling_tree_placement","clip":"$clip"}})"},
        {Diagnostic::ChannelTypeError{clip, channel,
                                      ChannelTypeError{ChannelTypeErrorKind::unsupported_input,
                                                       ChannelType::notes(), DeviceKind::gain, step}},
         R"({"severity":"error","location":{"type":"channel_step","clip":"$clip","channel":"$channel",)"
         R"("step":"$step"},"kind":{"type":"channel_type_error","clip":"$clip","channel":"$channel",)"
         R"("error":{"step":"$step","device":"gain","input":{"type":"notes"},"kind":"unsupported_input"}}})"},
        {Diagnostic::DanglingSource{clip, Source::modulator(modulator)},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},"kind":{"type":"dangling_source",)"
         R"("clip":"$clip","source":{"type":"modulator","modulator":"$modulator"}}})"},
        {Diagnostic::DanglingChannelSource{clip, channel},
         R"({"severity":"error","location":{"type":"channel","clip":"$clip","channel":"$channel"},)"
         R"("kind":{"type":"dangling_channel_source","clip":"$clip","channel":"$channel"}})"},
        {Diagnostic::MixerSendCycle{clip, channel},
         R"({"severity":"error","location":{"type":"channel","clip":"$clip","channel":"$channel"},)"
         R"("kind":{"type":"mixer_send_cycle","clip":"$clip","channel":"$channel"}})"},
        // The model holds the channel last; the front end reads it before the types.
        {Diagnostic::ChannelInputTypeMismatch{clip, ChannelType::audio(ChannelLayout::mono),
                                              ChannelType::notes(), channel},
         R"({"severity":"error","location":{"type":"channel","clip":"$clip","channel":"$channel"},)"
         R"("kind":{"type":"channel_input_type_mismatch","clip":"$clip","channel":"$channel",)"
         R"("found":{"type":"audio","value":"mono"},"expected":{"type":"notes"}}})"},
        {Diagnostic::MissingAsset{clip, asset},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"missing_asset","clip":"$clip","asset":"$asset"}})"},
        // The range's end and the asset's length stay out.
        {Diagnostic::ClipRangePastAssetEnd{clip, asset, 9000, 4000},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"clip_range_past_asset_end","clip":"$clip","asset":"$asset"}})"},
        {Diagnostic::MissingAssetFile{clip, asset, "kick.wav"},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"missing_asset_file","clip":"$clip","asset":"$asset","path":"kick.wav"}})"},
        {Diagnostic::UnopenableAssetFile{clip, asset, "kick.wav", "Permission denied"},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},"kind":{"type":"unopenable_asset_file",)"
         R"("clip":"$clip","asset":"$asset","path":"kick.wav","reason":"Permission denied"}})"},
        {Diagnostic::UnreadableAssetFile{clip, asset, "kick.wav", "Failed to read audio file"},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},"kind":{"type":"unreadable_asset_file",)"
         R"("clip":"$clip","asset":"$asset","path":"kick.wav","reason":"Failed to read audio file"}})"},
        // The mismatch is written as its text.
        {Diagnostic::AssetFileShapeMismatch{clip, asset, "kick.wav",
                                            AssetShapeMismatch{AssetShapeMismatch::SampleRate{44100, 48000}}},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"asset_file_shape_mismatch","clip":"$clip","asset":"$asset","path":"kick.wav",)"
         R"("reason":"it is 44100 Hz, not 48000 Hz"}})"},
        {Diagnostic::ChangedAssetFile{clip, asset, "kick.wav"},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"changed_asset_file","clip":"$clip","asset":"$asset","path":"kick.wav"}})"},
        // The only kind without "clip".
        {Diagnostic::DependencyCycle{{clip, other_clip}},
         R"({"severity":"error","location":{"type":"clips","clips":["$clip","$other_clip"]},)"
         R"("kind":{"type":"dependency_cycle","members":["$clip","$other_clip"]}})"},
        {Diagnostic::Unavailable{clip, {other_clip}},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"unavailable","clip":"$clip","because":["$other_clip"]}})"},
        {Diagnostic::PublicClipUnnamed{clip},
         R"({"severity":"warning","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"public_clip_unnamed","clip":"$clip"}})"},
        {Diagnostic::PublicClipOutputsNotes{clip},
         R"({"severity":"warning","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"public_clip_outputs_notes","clip":"$clip"}})"},
        // The model holds the base before the target; the front end reads the target first.
        {Diagnostic::InputBaseSpanExceedsTarget{
             clip, input, InputPath{InputPath::InstanceContext{instance, ContextKind::tempo}}},
         R"({"severity":"warning","location":{"type":"instance","clip":"$clip","instance":"$instance"},)"
         R"("kind":{"type":"input_base_span_exceeds_target","clip":"$clip",)"
         R"("target":{"type":"instance_context","instance":"$instance","context":"tempo"},"base":"$input"}})"},
        {Diagnostic::StoredValueOutOfSpan{
             clip, InputPath{InputPath::DeviceParam{
                       {channel, step, corvane::document::DeviceParamId::checked("cutoff")}}}},
         R"({"severity":"warning","location":{"type":"channel_step","clip":"$clip","channel":"$channel",)"
         R"("step":"$step"},"kind":{"type":"stored_value_out_of_span","clip":"$clip","target":{)"
         R"("type":"device_param","channel":"$channel","step":"$step","param":"cutoff"}}})"},
        // The model holds the role last; the front end reads it before the kinds.
        {Diagnostic::SourceTypeMismatch{
             clip,
             InputPath{InputPath::ModulatorParam{modulator,
                                                 corvane::document::ModulatorParamId::checked("frequency")}},
             Source::input(input), ValueKind::bool_, ValueKind::decimal, SourceRole::modulation},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},"kind":{"type":"source_type_mismatch",)"
         R"("clip":"$clip","target":{"type":"modulator_param","modulator":"$modulator","param":"frequency"},)"
         R"("source":{"type":"input","input":"$input"},"role":"modulation","found":"bool","expected":"decimal"}})"},
        {Diagnostic::MappingShapeMismatch{clip, InputPath{InputPath::CoreInput{CoreInputId::checked("gain")}},
                                          Source::context(ContextKind::tempo), ValueKind::integer},
         R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"mapping_shape_mismatch","clip":"$clip","target":{"type":"core_input","input":"gain"},)"
         R"("source":{"type":"context","context":"tempo"},"expected":"integer"}})"},
        {Diagnostic::StoredValueKindMismatch{
             clip, StoredValueTarget{StoredValueTarget::InstanceContext{instance, ContextKind::tempo}},
             ValueKind::integer, ValueKind::decimal},
         R"({"severity":"error","location":{"type":"instance","clip":"$clip","instance":"$instance"},)"
         R"("kind":{"type":"stored_value_kind_mismatch","clip":"$clip",)"
         R"("target":{"type":"instance_context","instance":"$instance","context":"tempo"},)"
         R"("found":"integer","expected":"decimal"}})"},
        {Diagnostic::StoredValueMissing{clip, CoreInputId::checked("enabled:x")},
         R"({"severity":"warning","location":{"type":"clip","clip":"$clip"},)"
         R"("kind":{"type":"stored_value_missing","clip":"$clip","input":"enabled:x"}})"},
    };
    // Collects the distinct kinds the table has covered. A set is used so that two rows of the
    // same kind count once and cannot hide a kind that has no row.
    std::set<corvane::document::DiagnosticKind> kinds;
    for (const Case& c : cases)
    {
        // Recorded before the text is compared, so coverage is counted separately from whether the
        // row's text matches.
        kinds.insert(c.diagnostic.kind());
        // Names the kind in a failure message, since the loop would otherwise report the same
        // source position for every row.
        SCOPED_TRACE(wire_name(c.diagnostic.kind()));
        EXPECT_EQ(diagnostic_text(c.diagnostic), golden(c.golden));
    }
    // Fails when a kind has no row. For example, if the count grows by one with a new kind and the
    // table stays as it is, the set is one short. Adding a kind therefore means adding its golden
    // here, whatever the state of the other rows.
    EXPECT_EQ(kinds.size(), corvane::document::diagnostic_kind_count);
}

// Calls the location writer directly to reach forms that no row of the table above produces: the
// whole document, and a clip list with nothing in it. An empty list must be written as [] rather
// than null or a dropped member. The two-clip row puts the larger id first, c2 before c1, so
// sorting the list would change the text.
TEST(DiagnosticForm, WritesEveryLocationVariant)
{
    const struct
    {
        // Built straight from a variant, without a diagnostic to derive it from.
        DiagnosticLocation location;
        // Includes the braces that `members_written` puts round the "location" member.
        std::string golden;
    } cases[] = {
        {DiagnosticLocation{DiagnosticLocation::Document{}}, R"({"location":{"type":"document"}})"},
        {DiagnosticLocation{DiagnosticLocation::Clip{clip}},
         R"({"location":{"type":"clip","clip":"$clip"}})"},
        {DiagnosticLocation{DiagnosticLocation::Clips{}}, R"({"location":{"type":"clips","clips":[]}})"},
        {DiagnosticLocation{DiagnosticLocation::Clips{{other_clip, clip}}},
         R"({"location":{"type":"clips","clips":["$other_clip","$clip"]}})"},
        {DiagnosticLocation{DiagnosticLocation::Instance{clip, instance}},
         R"({"location":{"type":"instance","clip":"$clip","instance":"$instance"}})"},
        {DiagnosticLocation{DiagnosticLocation::Channel{clip, channel}},
         R"({"location":{"type":"channel","clip":"$clip","channel":"$channel"}})"},
        {DiagnosticLocation{DiagnosticLocation::ChannelStep{clip, channel, step}},
         R"({"location":{"type":"channel_step","clip":"$clip","channel":"$channel","step":"$step"}})"},
    };
    for (const auto& c : cases)
    {
        // The unexpanded form is traced, so a failing row is shown with readable $names instead of
        // UUIDs.
        SCOPED_TRACE(c.golden);
        // The serializer writes its own "location" key, so it has to run inside an object that is
        // already open.
        EXPECT_EQ(members_written([&](base::json::Writer& writer)
                                  { serialize_location_field(writer, c.location); }),
                  golden(c.golden));
    }
}

// Covers three field writers in one table. Because the rows call different functions, each row
// produces its text while the table is being built, and the loop has nothing left to do but
// compare. A message the writer refuses is thus reported before the loop starts, without a row's
// trace.
TEST(DiagnosticForm, WritesEachStoredValueTargetChannelTypeErrorAndRole)
{
    const struct
    {
        // Already serialized by the time the loop reads it.
        std::string text;
        std::string golden;
    } cases[] = {
        {members_written(
             [](base::json::Writer& writer)
             {
                 // The quotes in this input id check that ids made of text are escaped like other
                 // strings: weight:"a" comes out as weight:\"a\". The alternative is called `Core`
                 // in the model but has the wire type "core_input", the same one an
                 // `InputPath::CoreInput` gets in the first table.
                 serialize_value_target_field(writer, StoredValueTarget{StoredValueTarget::Core{
                                                          CoreInputId::checked("weight:\"a\"")}});
             }),
         R"({"target":{"type":"core_input","input":"weight:\"a\""}})"},
        {members_written(
             [](base::json::Writer& writer) {
                 // An input of an instance needs both ids, since the input id alone would not tell
                 // which instance holds the value.
                 serialize_value_target_field(
                     writer, StoredValueTarget{StoredValueTarget::Instance{instance, input}});
             }),
         R"({"target":{"type":"instance_input","instance":"$instance","input":"$input"}})"},
        {members_written(
             [](base::json::Writer& writer)
             {
                 // Writes the same object as `InputPath::InstanceContext` does in the first table,
                 // so a reader can handle both targets alike.
                 serialize_value_target_field(writer, StoredValueTarget{StoredValueTarget::InstanceContext{
                                                          instance, ContextKind::tempo}});
             }),
         R"({"target":{"type":"instance_context","instance":"$instance","context":"tempo"}})"},
        {members_written(
             [](base::json::Writer& writer)
             {
                 // The model lists kind, input type, device and step, and the text has them the
                 // other way round: step, device, input, kind. An audio type also carries its
                 // layout as "value", whereas the notes type in the first table has no such
                 // member.
                 serialize_channel_type_error_field(
                     writer, ChannelTypeError{ChannelTypeErrorKind::bypassed_type_change,
                                              ChannelType::audio(ChannelLayout::stereo),
                                              DeviceKind::subtractive, step});
             }),
         R"({"error":{"step":"$step","device":"subtractive","input":{"type":"audio","value":"stereo"},)"
         R"("kind":"bypassed_type_change"}})"},
        {members_written(
             [](base::json::Writer& writer)
             {
                 // Two calls in one object give the key "role" twice. That works here because the
                 // text is compared as a string and never parsed; it saves a row, and an answer
                 // would not be laid out this way.
                 serialize_role_field(writer, SourceRole::base);
                 serialize_role_field(writer, SourceRole::modulation);
             }),
         R"({"role":"base","role":"modulation"})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        // `c.text` holds real UUIDs, so the expected side must be expanded before the two can
        // match.
        EXPECT_EQ(c.text, golden(c.golden));
    }
}

// Checks the list form and the single optional finding. Both reuse the object layout pinned by the
// first test, so a change to that layout has to be made in these goldens as well.
TEST(DiagnosticList, WritesFindingsInOrderAndAnAbsentFindingAsNull)
{
    // A warning comes before an error, and the larger clip id before the smaller, so a list
    // regrouped by severity or sorted by clip would not match.
    const std::vector<Diagnostic> diagnostics = {Diagnostic::PublicClipUnnamed{other_clip},
                                                 Diagnostic::MissingAsset{clip, asset}};
    EXPECT_EQ(
        members_written([&](base::json::Writer& writer) { serialize_diagnostics(writer, diagnostics); }),
        golden(R"({"diagnostics":[{"severity":"warning","location":{"type":"clip","clip":"$other_clip"},)"
               R"("kind":{"type":"public_clip_unnamed","clip":"$other_clip"}},)"
               R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
               R"("kind":{"type":"missing_asset","clip":"$clip","asset":"$asset"}}]})"));
    // An empty list keeps its key and is written as [], so a reader can loop over it without
    // testing for null.
    EXPECT_EQ(members_written([](base::json::Writer& writer) { serialize_diagnostics(writer, {}); }),
              R"({"diagnostics":[]})");

    // With no finding the key stays and its value is null; leaving the member out would fail here.
    EXPECT_EQ(
        members_written([](base::json::Writer& writer) { serialize_because_field(writer, std::nullopt); }),
        R"({"because":null})");
    // A finding that is present is written as a full diagnostic with severity, location and kind.
    // The cycle of a single clip still gives arrays of one element for both "clips" and "members".
    EXPECT_EQ(members_written([](base::json::Writer& writer)
                              { serialize_because_field(writer, Diagnostic::DependencyCycle{{clip}}); }),
              golden(R"({"because":{"severity":"error","location":{"type":"clips","clips":["$clip"]},)"
                     R"("kind":{"type":"dependency_cycle","members":["$clip"]}}})"));
}

// Runs the list serializer in an object of its own, with the key left to the caller because the
// tests use both "failures" and "load_failures". Despite its singular name, the serializer takes
// the whole vector and writes the array itself.
std::string failures_text(std::string_view key, const std::vector<AssetCheckFailure>& failures)
{
    return members_written([&](base::json::Writer& writer)
                           { serialize_asset_check_failure(writer, key, failures); });
}

// The kind decides whether "reason" is written, not the presence of a string in the record.
// Unopenable, unreadable, undecodable and shape_mismatch have the member; no_file_system, missing,
// changed and too_long do not. The last two rows set the record against its kind to prove it.
TEST(AssetCheckFailures, WriteEveryCauseWithAReasonOnlyWhereItCarriesOne)
{
    const struct
    {
        // Pairs a kind with an optional reason, and accepts combinations that do not fit together,
        // which the last two rows rely on.
        LoadFailureCause cause;
        // Just the "cause" object; the loop puts the rest of the failure round it.
        std::string golden;
    } cases[] = {
        {{LoadFailureKind::no_file_system, std::nullopt}, R"({"type":"no_file_system"})"},
        {{LoadFailureKind::missing, std::nullopt}, R"({"type":"missing"})"},
        {{LoadFailureKind::unopenable, "Permission denied"},
         R"({"type":"unopenable","reason":"Permission denied"})"},
        {{LoadFailureKind::unreadable, "Input/output error"},
         R"({"type":"unreadable","reason":"Input/output error"})"},
        {{LoadFailureKind::changed, std::nullopt}, R"({"type":"changed"})"},
        {{LoadFailureKind::undecodable, "Failed to read audio file"},
         R"({"type":"undecodable","reason":"Failed to read audio file"})"},
        {{LoadFailureKind::shape_mismatch, "it is stereo, not mono"},
         R"({"type":"shape_mismatch","reason":"it is stereo, not mono"})"},
        {{LoadFailureKind::too_long, std::nullopt}, R"({"type":"too_long"})"},
        // A cause that should carry a reason but lost it keeps the member, as null.
        {{LoadFailureKind::undecodable, std::nullopt}, R"({"type":"undecodable","reason":null})"},
        // A kind without a reason never writes one, whatever the record holds.
        {{LoadFailureKind::changed, "stale"}, R"({"type":"changed"})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        // The same asset, path and clip surround every cause, so a mismatch can come only from the
        // cause or the frame. The too_long row, for instance, expects
        // {"failures":[{"asset":"$asset","path":"a.wav","cause":{"type":"too_long"},"clips":["$clip"]}]}
        // once joined. The model keeps the asset last, but it is written first.
        EXPECT_EQ(failures_text("failures", {AssetCheckFailure{c.cause, "a.wav", {clip}, asset}}),
                  golden(R"({"failures":[{"asset":"$asset","path":"a.wav","cause":)" + c.golden +
                         R"(,"clips":["$clip"]}]})"));
    }
}

// Covers order, the key chosen by the caller, and empty lists at both levels: no failures at all,
// and a failure that affects no clip.
TEST(AssetCheckFailures, WriteListsInOrderUnderTheCallersKey)
{
    // Neither the paths (b.wav, a.wav) nor the asset ids (b0, a5) are in ascending order, so
    // sorting by either would break the golden.
    const std::vector<AssetCheckFailure> failures = {
        {{LoadFailureKind::missing, std::nullopt}, "b.wav", {}, id_of<AssetId>(0xb0)},
        {{LoadFailureKind::changed, std::nullopt}, "a.wav", {clip, other_clip}, asset},
    };
    // The id made from 0xb0 has no $name in the fixture's table, so its UUID is written out in
    // full.
    EXPECT_EQ(failures_text("load_failures", failures),
              golden(R"({"load_failures":[{"asset":"b0000000-0000-0000-0000-0000000000b0","path":"b.wav",)"
                     R"("cause":{"type":"missing"},"clips":[]},{"asset":"$asset","path":"a.wav",)"
                     R"("cause":{"type":"changed"},"clips":["$clip","$other_clip"]}]})"));
    // No failures still gives the key with an empty array.
    EXPECT_EQ(failures_text("failures", {}), R"({"failures":[]})");

    // Failed scans carry nothing but asset ids, so they are written as plain strings instead of
    // objects, under the fixed key "assets".
    const std::vector<AssetId> scans = {asset, id_of<AssetId>(0xb0)};
    EXPECT_EQ(
        members_written([&](base::json::Writer& writer) { serialize_failed_asset_scans(writer, scans); }),
        golden(R"({"assets":["$asset","b0000000-0000-0000-0000-0000000000b0"]})"));
    // As with failures, an empty list is [] and the key remains.
    EXPECT_EQ(members_written([](base::json::Writer& writer) { serialize_failed_asset_scans(writer, {}); }),
              R"({"assets":[]})");
}

// Paths and reasons can hold any characters a file system or an error message gives, so both go
// through JSON escaping. The same two strings are sent through the failure list and through a
// diagnostic, because these are separate serializers and each has to escape them.
TEST(AssetTexts, PathsAndReasonsAreEscaped)
{
    // In memory this is C:\samples\"kick", a line break, then .wav: backslashes, quotes and a
    // control character in one path.
    const std::string path = "C:\\samples\\\"kick\"\n.wav";
    // A hex escape in C++ takes in every hex digit that follows it, so adding a character such as
    // "a" straight after \x1f would change the byte instead of extending the string.
    const std::string reason = "bad\theader \x01\x1f";
    // These raw strings hold the JSON form with its outer quotes, ready to be joined into a
    // golden. One backslash in the path becomes two, and the line break becomes \n.
    const std::string escaped_path = R"("C:\\samples\\\"kick\"\n.wav")";
    // The tab has a short escape, \t; 0x01 and 0x1f have none and take the four-digit form with
    // lowercase hex.
    const std::string escaped_reason = R"("bad\theader \u0001\u001f")";
    EXPECT_EQ(failures_text("failures",
                            {AssetCheckFailure{{LoadFailureKind::unreadable, reason}, path, {}, asset}}),
              golden(R"({"failures":[{"asset":"$asset","path":)" + escaped_path +
                     R"(,"cause":{"type":"unreadable","reason":)" + escaped_reason + R"(},"clips":[]}]})"));
    // The diagnostic puts path and reason next to each other in "kind", while the failure list
    // nests the reason inside "cause"; the escaped text is the same in both.
    EXPECT_EQ(diagnostic_text(Diagnostic::UnopenableAssetFile{clip, asset, path, reason}),
              golden(R"({"severity":"error","location":{"type":"clip","clip":"$clip"},)"
                     R"("kind":{"type":"unopenable_asset_file","clip":"$clip","asset":"$asset","path":)" +
                     escaped_path + R"(,"reason":)" + escaped_reason + "}}"));
}

} // namespace protocol_answer_diagnostic_views_test
