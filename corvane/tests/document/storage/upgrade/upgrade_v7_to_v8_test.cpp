/*
 * Checks how the step to version 8 splits a clip's patch into inputs and modulators, renames
 * connection sources to match, and refuses what the new shape can't hold. Most cases start from
 * one shared patch of four numbered entries, where 1 and 2 become inputs and 3 and 4 stay
 * modulators. Refusals are compared by their message, including which fault is reported when there
 * are several. The last test reads a version-7 fixture folder and compares the whole upgraded
 * document with JSON written in the new shapes.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/older_folders.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"
#include "corvane/tests/document/storage/upgrade/upgrade_v7_to_v8_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace document_storage_upgrade_upgrade_v7_to_v8_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test::v7_to_v8;
using corvane::document::storage::upgrade::upgrade_v7_to_v8;
using corvane_test::RecordingLog;

CoreInputId core_input(std::string_view name)
{
    return CoreInputId::checked(name);
}

// Works for inputs as well as modulators, since in version 5 paths both are addressed by a
// ModulatorId; the refusal cases rely on that.
ModulatorParamPathV11 setting_of(int modulator, std::string_view param)
{
    return {id_of<ModulatorId>(modulator), ModulatorParamId::checked(param)};
}

// The patch the connection cases share: a number input 1, a bool input 2, an LFO 3, a random source 4.
const NumberInputV1 depth{true, 0.25F, -1.0F, 2.0F};
const LfoModulatorV1 wobble{2.0F, true};
const RandomModulatorV5 drift{false, 99};

// The number decides the kind, so a test can tell from an id alone where the entry must end up: 1
// and 2 among the inputs, 3 and any other number among the modulators.
ModulatorV5 modulator_v5(int n)
{
    switch (n)
    {
    case 1:
        return {"Depth", depth};
    case 2:
        return {"Gate", BoolInputV8{true}};
    case 3:
        return {"Wobble", wobble};
    default:
        return {std::nullopt, drift};
    }
}

// Stored entries and listed order are given separately so that they can disagree: an entry may be
// left out of the order, and the order may repeat an id or name one that isn't stored.
PatchV5 patch_of(std::vector<int> stored, std::vector<int> order)
{
    PatchV5 patch;
    for (int n : stored)
        patch.modulators.emplace(id_of<ModulatorId>(n), modulator_v5(n));
    for (int n : order)
        patch.order.push_back(id_of<ModulatorId>(n));
    return patch;
}

ClipV6 clip_with_patch()
{
    ClipV6 clip;
    clip.patch = patch_of({1, 2, 3, 4}, {1, 2, 3, 4});
    return clip;
}

TEST(UpgradeV7ToV8, SplitsThePatchIntoInputsAndModulatorsInListedOrder)
{
    const InputV8 depth_input{id_of<ClipInputId>(1), "Depth", depth};
    const InputV8 gate_input{id_of<ClipInputId>(2), "Gate", BoolInputV8{true}};
    const ModulatorV8 wobble_modulator{id_of<ModulatorId>(3), "Wobble", wobble};
    const ModulatorV8 drift_modulator{id_of<ModulatorId>(4), std::nullopt, drift};
    struct Case
    {
        std::string name;
        PatchV5 patch;
        std::vector<InputV8> inputs;
        std::vector<ModulatorV8> modulators;
    };
    // The listed order drives the split, and each side keeps its own relative order: 3, 1, 4, 2
    // gives inputs 1, 2 and modulators 3, 4. Listing only 4 and 2 drops 1 and 3, while 7 and 8
    // have no entry and leave no trace.
    const Case cases[] = {
        {"each kind, listed out of id order",
         patch_of({1, 2, 3, 4}, {3, 1, 4, 2}),
         {depth_input, gate_input},
         {wobble_modulator, drift_modulator}},
        {"number, LFO, bool", patch_of({1, 2, 3}, {1, 3, 2}), {depth_input, gate_input}, {wobble_modulator}},
        {"unlisted modulators dropped", patch_of({1, 2, 3, 4}, {4, 2}), {gate_input}, {drift_modulator}},
        {"listed ids without a modulator skipped", patch_of({3}, {7, 3, 8}), {}, {wobble_modulator}},
        {"repeated ids taken once, at their first place",
         patch_of({1, 3}, {3, 1, 3, 1}),
         {depth_input},
         {wobble_modulator}},
        {"empty", patch_of({}, {}), {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipV6 clip;
        clip.patch = c.patch;
        const ClipV8 upgraded = upgraded_clip(std::move(clip));
        EXPECT_TRUE(upgraded.inputs == c.inputs);
        EXPECT_TRUE(upgraded.modulators == c.modulators);
    }
}

// A source or base keeps its UUID but changes id type when it names an entry that became an input.
// Targets, mappings and outputs are carried over as they are.
TEST(UpgradeV7ToV8, NamesSourcesAndBasesAsInputsOrModulators)
{
    const InputPathV5 gain = core_input("gain");
    const InputPathV5 pitch = core_input("pitch");
    // The target is a setting of the LFO, which stays a modulator, so this connection is allowed;
    // the same kind of path into entry 1 or 2 would be refused.
    const InputPathV5 lfo_rate = setting_of(3, "frequency");
    const InputPathV5 device =
        DeviceParamPathV5{id_of<ChannelId>(50), id_of<StepId>(60), DeviceParamId::checked("gain_db")};
    const ModulationMappingV1 half = NumberMappingV1{0.5F};
    const ModulationMappingV1 flag = BoolMappingV1{};
    ClipV6 clip = clip_with_patch();
    // Three sources in one list: 1 becomes an input id, 3 stays a modulator, and 9 isn't in the
    // patch at all.
    clip.connections.inputs[gain] = {
        {id_of<ModulatorId>(1), half}, {id_of<ModulatorId>(3), flag}, {id_of<ModulatorId>(9), half}};
    clip.connections.inputs[lfo_rate] = {{id_of<ModulatorId>(2), flag}, {id_of<ModulatorId>(4), half}};
    clip.connections.bases[gain] = id_of<ModulatorId>(2);
    clip.connections.bases[device] = id_of<ModulatorId>(4);
    clip.connections.bases[pitch] = id_of<ModulatorId>(9);
    clip.connections.outputs[OutputId::checked("main")] = id_of<ChannelId>(50);

    ConnectionsV8 expected;
    // The unknown source 9 is neither dropped nor refused: it stays a modulator id, and the list
    // keeps its order and mappings. The base of pitch below is treated alike.
    expected.inputs[gain] = {
        {id_of<ClipInputId>(1), half}, {id_of<ModulatorId>(3), flag}, {id_of<ModulatorId>(9), half}};
    expected.inputs[lfo_rate] = {{id_of<ClipInputId>(2), flag}, {id_of<ModulatorId>(4), half}};
    expected.bases[gain] = id_of<ClipInputId>(2);
    expected.bases[device] = id_of<ModulatorId>(4);
    expected.bases[pitch] = id_of<ModulatorId>(9);
    expected.outputs[OutputId::checked("main")] = id_of<ChannelId>(50);
    EXPECT_TRUE(upgraded_clip(std::move(clip)).connections == expected);
}

// Each case spoils the shared clip in its own way.
struct RefusalCase
{
    std::string name;
    // A plain function pointer, so the lambdas in the table can't capture anything and must write
    // out their ids.
    void (*spoil)(ClipV6&);
    std::string message;
};

// The channel has no steps, so its type is the only thing the upgrade could object to.
void add_channel(ClipV6& clip, int n, InputTypeV5 type)
{
    clip.mixer.channels.push_back({id_of<ChannelId>(n), "Channel", type, {}});
}

// The source is the LFO, a true modulator, so only the target setting can be at fault. Calling it
// again for the same setting replaces the earlier connection.
void modulate_setting(ClipV6& clip, int input, std::string_view param)
{
    clip.connections.inputs[setting_of(input, param)] = {{id_of<ModulatorId>(3), NumberMappingV1{1.0F}}};
}

// The counterpart for bases, with the random source 4 as the base, again a valid modulator.
void base_setting(ClipV6& clip, int input, std::string_view param)
{
    clip.connections.bases[setting_of(input, param)] = id_of<ModulatorId>(4);
}

// The clip is fixed to 1, the number under which the refusal test stores each spoiled clip.
std::string setting_refusal(std::string_view param, int input)
{
    return "Clip " + uuid_of(1).to_string() + " has a modulation connection into the `" + std::string(param) +
           "` setting of input " + uuid_of(input).to_string() + "; an input's settings can't be modulated";
}

// Takes the clip's number as well, because the test of clip order expects a clip other than 1.
std::string channel_refusal(int clip, int channel)
{
    return "Clip " + uuid_of(clip).to_string() + " has mixer channel " + uuid_of(channel).to_string() +
           " typed as modulator values; a mixer channel carries audio or notes";
}

// Pins both the reasons for a refusal and their order within a clip: connection inputs first, then
// bases, then mixer channels.
TEST(UpgradeV7ToV8, RefusesModulatedInputSettingsAndModulatorChannels)
{
    const RefusalCase cases[] = {
        {"inputs: a number input's setting", [](ClipV6& c) { modulate_setting(c, 1, "max"); },
         setting_refusal("max", 1)},
        {"inputs: a bool input's setting", [](ClipV6& c) { modulate_setting(c, 2, "default_value"); },
         setting_refusal("default_value", 2)},
        {"inputs: the first offending path in path order",
         [](ClipV6& c)
         {
             // min is added first, yet max is reported: paths are visited in their sorted order,
             // not in the order they were added.
             modulate_setting(c, 1, "min");
             modulate_setting(c, 1, "max");
         },
         setting_refusal("max", 1)},
        {"bases: a number input's setting", [](ClipV6& c) { base_setting(c, 1, "min"); },
         setting_refusal("min", 1)},
        {"a modulator_bool channel",
         [](ClipV6& c)
         {
             // The audio channel before it is valid, so the message has to name 51 and not simply
             // the first channel.
             add_channel(c, 50, InputTypeV5::audio_mono);
             add_channel(c, 51, InputTypeV5::modulator_bool);
         },
         channel_refusal(1, 51)},
        {"a modulator_number channel", [](ClipV6& c) { add_channel(c, 52, InputTypeV5::modulator_number); },
         channel_refusal(1, 52)},
        {"inputs before bases before channels",
         [](ClipV6& c)
         {
             // The faults are added in the reverse of the order in which they are checked, so the
             // expected message can't come from the order of adding.
             add_channel(c, 52, InputTypeV5::modulator_number);
             base_setting(c, 1, "bipolar");
             modulate_setting(c, 2, "default_value");
         },
         setting_refusal("default_value", 2)},
        {"bases before channels",
         [](ClipV6& c)
         {
             add_channel(c, 52, InputTypeV5::modulator_number);
             base_setting(c, 1, "bipolar");
         },
         setting_refusal("bipolar", 1)},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new clip for each case, so that no fault carries over into the next one.
        ClipV6 clip = clip_with_patch();
        c.spoil(clip);
        std::vector<std::pair<int, ClipV6>> clips;
        clips.emplace_back(1, std::move(clip));
        // Calls the step directly, because upgraded_clip would fail the test on a refusal.
        auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
        // The error may be read only when there is one, so an upgrade that wrongly succeeds has to
        // end the test here.
        ASSERT_FALSE(upgraded);
        EXPECT_EQ(upgraded.error().message(), c.message);
    }
}

TEST(UpgradeV7ToV8, NamesTheFirstRefusedClipInIdOrder)
{
    // The later clip's fault comes first within a clip; the earlier clip still wins.
    ClipV6 early = clip_with_patch();
    // A channel fault is the last kind checked within a clip, while the later clip gets a
    // connection fault, the first kind. Running one check over all clips before the next check
    // would therefore name the wrong clip.
    add_channel(early, 50, InputTypeV5::modulator_bool);
    ClipV6 late = clip_with_patch();
    modulate_setting(late, 1, "max");
    std::vector<std::pair<int, ClipV6>> clips;
    // The higher id goes in first, so the order of adding would also give the wrong answer. 0x100
    // and 0x200 differ in the UUID's first byte, 1 against 2.
    clips.emplace_back(0x200, std::move(late));
    clips.emplace_back(0x100, std::move(early));
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    ASSERT_FALSE(upgraded);
    // Compares the typed error as well as its text, so the ids it carries are checked apart from
    // the wording.
    const DocumentLoadError expected{
        DocumentLoadError::ModulatorTypedChannel{id_of<ClipId>(0x100), id_of<ChannelId>(50)}};
    EXPECT_TRUE(upgraded.error() == expected);
    EXPECT_EQ(upgraded.error().message(), channel_refusal(0x100, 50));
}

// Clip A: audio core, a decimal core input value, the LFO in the patch, a stereo channel; clip B: a loop
// with one instance, empty patch and mixer. Written in the version-8 shapes by hand.
const std::string upgraded_clip_a = R"({
  "name": "Kick", "color": 3, "public": true,
  "core": {"audio": {"asset_id": "a1000000-0000-4000-8000-000000000001",
    "range": {"head_start": 0, "body_start": 0, "tail_start": 48000, "tail_end": 48000},
    "load": "in_memory"}},
  "core_input_values": {"gain": {"decimal": 0.5}},
  "instances": {},
  "inputs": [],
  "modulators": [{"id": "21000000-0000-4000-8000-000000000001", "name": "Wobble",
    "content": {"lfo": {"frequency": 2, "bipolar": true}}}],
  "mixer": {"channels": [{"id": "31000000-0000-4000-8000-000000000001", "name": "Main",
      "input_type": {"audio": "stereo"}, "steps": []}],
    "outputs": ["31000000-0000-4000-8000-000000000001"]},
  "connections": {"inputs": [], "bases": [],
    "outputs": [["31000000-0000-4000-8000-000000000001", {"core_output": "main"}]]}
})";
// The loop's child is the key of the single entry under instances, so the two ids must stay equal
// if either is edited.
const std::string upgraded_clip_b = R"({
  "name": null, "color": 7, "public": false,
  "core": {"loop": {"child": "b1000000-0000-4000-8000-000000000001"}},
  "core_input_values": {},
  "instances": {"b1000000-0000-4000-8000-000000000001": {
    "clip": "c1000000-0000-4000-8000-000000000001", "input_values": {}}},
  "inputs": [],
  "modulators": [],
  "mixer": {"channels": [], "outputs": []},
  "connections": {"inputs": [], "bases": [], "outputs": []}
})";

// Runs the reader and the step together on stored files, where the other tests build their records
// in memory.
TEST(UpgradeV7ToV8, UpgradesTheVersionSevenFixtureFolder)
{
    const FolderReader folder(corvane_test::older_folder_path(7));
    // The header is passed in beside the folder, so the expected document has to repeat the same
    // title, artist and sample rate.
    auto read = read_bundle_v7(folder, {"Fixture 7", {"Ann"}, 44100});
    ASSERT_TRUE(read) << read.error().message();
    // The reader returns a variant; without this check the std::get further down would throw if it
    // held something else.
    ASSERT_TRUE(std::holds_alternative<StoredDocumentV7>(*read));
    // Created after the read, so that only events logged during the upgrade are counted.
    RecordingLog sink;
    auto upgraded = upgrade_v7_to_v8(std::get<StoredDocumentV7>(std::move(*read)));
    ASSERT_TRUE(upgraded) << upgraded.error().message();

    StoredDocumentV8 expected;
    expected.meta = {"Fixture 7", {"Ann"}, 44100};
    for (const auto& [id, text] : {std::pair{corvane_test::older_clip_a, upgraded_clip_a},
                                   std::pair{corvane_test::older_clip_b, upgraded_clip_b}})
    {
        // The id is bare text, and the quotes around it make it a JSON string that read_text can
        // parse.
        auto clip_id = base::json::read_text<ClipId>("\"" + id + "\"");
        auto clip = base::json::read_text<ClipV8>(text);
        // Both results must hold before they are dereferenced. The error is read only if the clip
        // failed, since the id alone may be what went wrong.
        ASSERT_TRUE(clip_id && clip) << (clip ? "" : clip.error().message);
        expected.clips.emplace(*clip_id, std::move(*clip));
    }
    // Tree and assets are read from the version-7 fixture text itself, because version 8 keeps
    // both record types and the step must carry them over unchanged.
    auto tree = base::json::read_text<ClipTreeV7>(corvane_test::older_tree_text(7));
    auto assets = base::json::read_text<std::map<AssetId, AssetEntryV1>>(corvane_test::older_assets_text(7));
    ASSERT_TRUE(tree && assets);
    expected.clip_tree = std::move(*tree);
    expected.assets = std::move(*assets);

    // The parts are compared one at a time, so that a failure shows which of them differs.
    EXPECT_TRUE(upgraded->meta == expected.meta);
    EXPECT_TRUE(upgraded->clips == expected.clips);
    EXPECT_TRUE(upgraded->clip_tree == expected.clip_tree);
    EXPECT_TRUE(upgraded->assets == expected.assets);
    EXPECT_TRUE(sink.events.empty());
}

} // namespace document_storage_upgrade_upgrade_v7_to_v8_test
