/*
 * Builds one stored document by hand, the same on every call, so that its contents can be known in
 * advance. fixture_document puts it together from helpers that each return a finished part:
 * full_clip takes its mixer and connections from full_mixer and full_connections, and the simpler
 * clips and the assets come from audio_clip, notes_core and asset_entry. The parts refer to each
 * other only by identifier, and each helper makes its own with stored_id, so a pair of arguments
 * changed in one place must be changed wherever that pair recurs. Values lean towards edge cases:
 * quotes, backslashes, non-ASCII text, absent against empty strings, and numbers at the limits of
 * their types.
 */
#include "corvane/tests/document/storage/stored_fixture.h"

namespace corvane_test
{

namespace
{

using namespace corvane::document;
using namespace corvane::document::storage::records;

// Needs 64 bits because multiples of it are stored: 2 * beat is 2483712000, already past the
// signed 32-bit limit of 2147483647. It is even, so beat / 2 is exact.
constexpr std::int64_t beat = 1241856000;

// The second argument of the asset's identifier is fixed at 1, so fixture_document has to key its
// assets as (0xa0, 1) and (0xa1, 1) for the two audio clips to find them.
ClipV14 audio_clip(std::uint8_t asset, LoadModeV3 load)
{
    ClipV14 clip;
    clip.core = AudioCoreV12{stored_id<wobrix::core::AssetId>(asset, 1), {0, 100, 44100, 48000}, load};
    return clip;
}

// One channel of each layout used here, stereo, mono and notes; only the first holds steps, and
// the notes channel is left out of the outputs.
MixerV14 full_mixer()
{
    const auto channel = [](std::uint8_t n) { return stored_id<ChannelId>(0x31, n); };
    std::vector<StepV14> steps;
    const DeviceV14 devices[] = {
        GainDevice{-6},
        CompressorDevice{-18, 50, 10, 100, 6, 2.5f},
        FilterDevice{FilterModeV5::high_pass, 800, 0.7f},
        DelayDevice{250, 35, 50},
        ChorusDevice{7, 2, 0.8f, 50},
        FlangerDevice{1, 0.5f, 0.2f, -40, 50},
        PanDevice{-0.25f},
        TremoloDevice{60, 4},
        DistortionDevice{DistortionTypeV9::sine_fold, 12, -5, -3, 100},
        BitcrusherDevice{8, 11025, 75},
        ToStereoDevice{},
        SubtractiveDevice{5, 200, 70, 300, -3, OscKindV8::saw, 50, FilterModeV5::notch, 1200, 0.3f, 12, 1,
                          150, 40, 250},
    };
    // Counts on through the twelve devices, giving them 0x41 to 0x4c, and leaves 0x4d for the send
    // step added after the loop. A device inserted at the front would move the gain off 0x41,
    // which full_connections refers to.
    std::uint8_t n = 0x41;
    for (const DeviceV14& device : devices)
        steps.push_back(StepV14{stored_id<StepId>(0x41, n++), std::nullopt, device, false, std::nullopt});
    steps[1].name = "Glue";
    // Empty but present, unlike the absent label of the other device steps, so the two states have
    // to be told apart.
    steps[1].label = "";
    steps.push_back(StepV14{stored_id<StepId>(0x41, n), "Send", channel(2), true, "to \"FX\""});
    MixerV14 mixer;
    mixer.channels.push_back(ChannelV14{channel(1), "Main", ChannelLayoutV8::stereo, std::move(steps)});
    mixer.channels.push_back(ChannelV14{channel(2), std::nullopt, ChannelLayoutV8::mono, {}});
    mixer.channels.push_back(ChannelV14{channel(3), "Notes", NotesChannelV8{}, {}});
    mixer.outputs = {channel(1), channel(2)};
    return mixer;
}

// One modulation for each of five kinds of path, with the first member in turn an input, a
// modulator, the tempo or absent, and the mappings both filled and empty. The identifiers repeat
// those of full_clip and full_mixer and must stay equal to them.
ConnectionsV13 full_connections()
{
    const auto instance = stored_id<InstanceId>(0xb2, 2);
    const auto input = [](std::uint8_t n) { return stored_id<ClipInputId>(0x11, n); };
    const auto modulator = [](std::uint8_t n) { return stored_id<ModulatorId>(0x21, n); };
    ConnectionsV13 connections;
    auto& modulations = connections.modulations;
    // Filled against the path order, which the text follows.
    modulations[ModulatorParamPathV11{modulator(2), ModulatorParamId::checked("frequency")}] =
        ModulationV13{input(2), {}};
    // Points at the "db" parameter of the gain, the first step of the first channel in full_mixer.
    modulations[DeviceParamPathV5{stored_id<ChannelId>(0x31, 1), stored_id<StepId>(0x41, 0x41),
                                  DeviceParamId::checked("db")}] = ModulationV13{
        std::nullopt, {{ContextKindV11::tempo, NumberMappingV1{-0.5f}}, {modulator(2), NumberMappingV1{2}}}};
    modulations[InstanceContextPathV11{instance, ContextKindV11::tempo}] =
        ModulationV13{modulator(2), {{modulator(1), NumberMappingV1{1}}}};
    modulations[InstanceInputPathV11{instance, input(1)}] =
        ModulationV13{std::nullopt, {{input(3), BoolMappingV1{}}}};
    modulations[CoreInputId::checked("bpm")] = ModulationV13{ContextKindV11::tempo, {}};
    // In source order "aux", "main", then the instance's output; in channel order the instance's output
    // comes before "main".
    connections.outputs[OutputId::checked("main")] = stored_id<ChannelId>(0x31, 2);
    connections.outputs[InstanceOutputV1{stored_id<InstanceId>(0xb1, 1), OutputId::checked("out")}] =
        stored_id<ChannelId>(0x31, 1);
    connections.outputs[OutputId::checked("aux")] = stored_id<ChannelId>(0x31, 1);
    return connections;
}

ClipV14 full_clip()
{
    ClipV14 clip;
    clip.name = "Line\nbreak \\ back\"slash";
    // Two plain letters are written as \x63 and \x64 because a hex escape takes in every hex digit
    // after it: a bare c behind \xaf would become part of that escape. The n behind \x9c is no hex
    // digit and can stand as it is.
    clip.description =
        "\xc3\x9cn\xc3\xaf\x63\xc3\xb8\x64\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe2\x80\x94 ok";
    clip.color = 255;
    TimelineV10 timeline;
    timeline.lanes.push_back(LaneV10{stored_id<LaneId>(0xe2, 2), "Drums", {}});
    // Both keys placed on this lane are also keys of clip.instances below; the second lane stays
    // empty and unnamed.
    timeline.lanes[0].items[stored_id<InstanceId>(0xb2, 2)] = 2 * beat;
    timeline.lanes[0].items[stored_id<InstanceId>(0xb1, 1)] = 0;
    timeline.lanes.push_back(LaneV10{stored_id<LaneId>(0xe1, 1), std::nullopt, {}});
    timeline.body_length = 4 * beat;
    clip.core = timeline;
    // The type of each value counts as well as its amount: a bool, floats and a 32-bit integer are
    // stored under these keys.
    clip.core_input_values[CoreInputId::checked("selection")] = true;
    clip.core_input_values[CoreInputId::checked("bpm")] = 120.0f;
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    clip.core_input_values[CoreInputId::checked("sel")] = std::int32_t{-2147483647 - 1};
    clip.core_input_values[CoreInputId::checked("condition")] = 0.1f;
    InstanceV11 second{stored_id<ClipId>(0x0f, 1), {}, {}};
    second.input_values[stored_id<ClipInputId>(0x11, 2)] = false;
    second.input_values[stored_id<ClipInputId>(0x11, 1)] = std::int32_t{-3};
    second.context_values[ContextKindV11::tempo] = 97.5f;
    clip.instances[stored_id<InstanceId>(0xb2, 2)] = second;
    clip.instances[stored_id<InstanceId>(0xb1, 1)] = InstanceV11{stored_id<ClipId>(0x21, 1), {}, {}};
    clip.inputs.push_back(InputV14{stored_id<ClipInputId>(0x11, 3), "On", "", BoolInputV8{true}});
    clip.inputs.push_back(
        InputV14{stored_id<ClipInputId>(0x11, 1), std::nullopt, "steps", IntegerInputV8{true, 0, -12, 12}});
    clip.inputs.push_back(
        InputV14{stored_id<ClipInputId>(0x11, 2), "Mix", "d", NumberInputV1{false, 0.5f, 0, 1}});
    clip.modulators.push_back(
        ModulatorV8{stored_id<ModulatorId>(0x21, 2), "Wobble", LfoModulatorV1{0.25f, true}});
    // The seed is 2^53 + 1, the first whole number a double cannot hold; passed through one it
    // would come back as 9007199254740992.
    clip.modulators.push_back(ModulatorV8{stored_id<ModulatorId>(0x21, 1), std::nullopt,
                                          RandomModulatorV5{false, 9007199254740993u}});
    clip.mixer = full_mixer();
    clip.connections = full_connections();
    return clip;
}

NotesV10 notes_core()
{
    NotesV10 notes;
    notes.notes[stored_id<NoteId>(0xd2, 2)] = NoteV5{beat, beat / 2, 60, 0.5f};
    notes.notes[stored_id<NoteId>(0x0d, 1)] = NoteV5{0, beat, 61.5f, 1};
    notes.body_length = 3 * beat;
    return notes;
}

// With facts, each optional field of the audio metadata is filled; without, the first four are
// absent, the file size is 0 and the last number is 1, while path, name, time and hash are present
// in both.
AssetEntryV9 asset_entry(bool with_facts)
{
    AssetEntryV9 entry;
    AudioAssetMetaV9 meta;
    if (with_facts)
    {
        entry.path = "assets/kick.wav";
        entry.original_filename = "Kick \"808\".wav";
        entry.imported_at = Instant{1740821412, 0};
        entry.content_hash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
        entry.file_size_bytes = 123456;
        meta = AudioAssetMetaV9{"wav", "pcm_s16le", SampleFormatV1::s16, 16, 44100, ChannelLayoutV8::stereo,
                                48000};
    }
    else
    {
        entry.path = "assets/\xe6\x9b\xb2/pad.flac";
        entry.original_filename = "pad.flac";
        entry.imported_at = Instant{1730851199, 500000000};
        entry.content_hash = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
        entry.file_size_bytes = 0;
        meta = AudioAssetMetaV9{
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, 48000, ChannelLayoutV8::mono, 1};
    }
    entry.kind = meta;
    return entry;
}

} // namespace

StoredDocumentV14 fixture_document()
{
    StoredDocumentV14 document;
    document.meta.id = stored_id<base::Uuid>(0xdd, 1);
    document.meta.name = "Songs \"&\" \xe6\x9b\xb2";
    document.meta.authors = {"Ann", "B\xc3\xb6"};
    document.meta.description = "Line one\nLine two\ttab";
    document.meta.sample_rate = 48000;
    document.meta.context_values[ContextKindV11::tempo] = 120.0f;

    auto& clips = document.clips;
    // Filled against the identifier order, which the files and "clips.json" follow.
    clips[stored_id<ClipId>(0xa1, 1)] = full_clip();
    clips[stored_id<ClipId>(0x66, 1)].core = notes_core();
    // From here the clips differ mainly in their core, with optional and list parts shown both
    // filled and empty: this loop names an instance, the next one has none.
    clips[stored_id<ClipId>(0x47, 1)].core =
        LoopCoreV12{stored_id<InstanceId>(0xb3, 3), LoopModeV12::forever};
    clips[stored_id<ClipId>(0x46, 1)].core = LoopCoreV12{std::nullopt, LoopModeV12::count};
    clips[stored_id<ClipId>(0x45, 1)].core = ChoiceCoreV12{{}, SelectionChoiceV8{}};
    // The seed is the largest unsigned 64-bit value, 2^64 - 1, which neither a signed 64-bit
    // integer nor a double can hold exactly.
    clips[stored_id<ClipId>(0x44, 1)].core =
        ChoiceCoreV12{{stored_id<InstanceId>(0xb3, 3)}, RandomChoiceV8{18446744073709551615u}};
    clips[stored_id<ClipId>(0x33, 1)].core = SequenceCoreV12{};
    clips[stored_id<ClipId>(0x21, 1)].core =
        StackCoreV12{{stored_id<InstanceId>(0xb4, 4), stored_id<InstanceId>(0xb3, 3)}};
    clips[stored_id<ClipId>(0x5c, 1)] = audio_clip(0xa0, StreamLoadV3{0});
    clips[stored_id<ClipId>(0x0f, 1)] = audio_clip(0xa1, InMemoryLoadV3{});
    // The name, public flag and colour have to follow the assignment above, which replaces the
    // whole clip and would reset them.
    clips[stored_id<ClipId>(0x0f, 1)].name = "Kick \"808\"";
    clips[stored_id<ClipId>(0x0f, 1)].is_public = true;
    clips[stored_id<ClipId>(0x0f, 1)].color = 3;

    // Folders are built from the inside out, since each is moved into its parent and must be
    // complete by then. Of the ten clips only four get a place in the tree: 0x0f and 0x33 at the
    // top, 0xa1 in the drums folder and 0x21 in the nested one.
    FolderV7 nested{stored_id<FolderId>(0xf3, 3), "Nested", {stored_id<ClipId>(0x21, 1)}};
    FolderV7 empty{stored_id<FolderId>(0xf2, 2), "", {}};
    FolderV7 drums{stored_id<FolderId>(0xf1, 1), "Drums \\ \"live\"", {}};
    drums.entries = {stored_id<ClipId>(0xa1, 1), std::move(empty), std::move(nested)};
    document.clip_tree.entries = {stored_id<ClipId>(0x0f, 1), std::move(drums), stored_id<ClipId>(0x33, 1)};

    document.assets[stored_id<wobrix::core::AssetId>(0xa1, 1)] = asset_entry(true);
    document.assets[stored_id<wobrix::core::AssetId>(0xa0, 1)] = asset_entry(false);
    return document;
}

corvane::document::storage::Generator fixture_generator()
{
    // Fixed strings rather than the version of the running build, so that anything written from
    // them stays the same from build to build.
    return {"corvane-vessik", "1.2.3"};
}

} // namespace corvane_test
