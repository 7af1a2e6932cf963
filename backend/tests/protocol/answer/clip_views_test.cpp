/*
 * Pins down the JSON text of clip views, document properties and the clip tree, and checks that
 * this text reads back as the record it came from. Builders make one sample view and its expected
 * text side by side, and a table of cores supplies the part that varies between clip kinds. The
 * tests write through the serializers, compare with the exact text, and parse the result again
 * with the answer or request readers. The last test reuses the same views to count allocations. A
 * change to the sample view needs the matching change in its expected text.
 */
#include "backend/src/protocol/answer/clip_views.h"

#include "backend/src/protocol/request/clip_values.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/value.h"
#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace protocol_answer_clip_views_test
{

using namespace backend::protocol::answer;
using corvane::document::ChannelId;
using corvane::document::ClipId;
using corvane::document::ClipInputId;
using corvane::document::CoreInputId;
using corvane::document::FolderId;
using corvane::document::InputPath;
using corvane::document::InstanceId;
using corvane::document::LaneId;
using corvane::document::ModulatorId;
using corvane::document::ScalarValue;
using corvane::document::Source;
using corvane::document::StepId;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::core::audio::LoadMode;
using corvane::document::clip::core::choice::ChoiceMode;
using corvane::document::clip::core::loop::LoopMode;
using corvane::document::clip::core::notes::NoteId;
using corvane::document::clip::mixer::ChannelSource;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::clip::modulation::ModulationMapping;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane::document::tree::ClipTreeEntry;
using protocol_answer_fixture::expect_reads_back;
using protocol_answer_fixture::written;

// Neither value has a form in JSON; the notes case below uses them to show that such numbers are
// written as null.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// An identifier whose first and last bytes are `n`: "nn000000-0000-0000-0000-0000000000nn".
template <class Id> Id uuid_id(std::uint8_t n)
{
    // The braces zero the fourteen bytes in between, which id_text relies on when it spells them
    // as zeros.
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = n;
    bytes[15] = n;
    return Id{base::Uuid(bytes)};
}

// Spells the identifier that uuid_id makes from the same number, so the two must change together.
// For 0x10 the result is 10000000-0000-0000-0000-000000000010.
std::string id_text(std::uint8_t n)
{
    constexpr char digits[] = "0123456789abcdef";
    // The braces matter: they make a string of the two characters, where parentheses would take
    // the first as a repeat count.
    const std::string hex{digits[n >> 4], digits[n & 15]};
    return hex + "000000-0000-0000-0000-0000000000" + hex;
}

// Both the modulation range and the drag settings are absent, and the expected text shows them as
// null members, not as missing ones.
InputParamView gain_param()
{
    return InputParamView{"Gain", ScalarValue::decimal(0.5f), 0.0f, 1.0f, std::nullopt, std::nullopt};
}

// A clip view whose every map holds one entry (so that its text is exact), around `core`.
ClipView single_entry_view(ClipCoreView core)
{
    // Each sort of identifier has its own number: inputs 0x10, instances 0x20, channels 0x30,
    // modulators 0x40, steps 0x50 and the instance's clip 0x60. An identifier written in the wrong
    // place therefore shows up in the text.
    ClipView view;
    view.clip.name = "Drums";
    view.clip.description = "four on the floor";
    view.clip.color.palette_index = 7;
    view.clip.is_public = true;
    // The kind has to be read here, before `core` is moved into the view further down.
    view.clip.kind = core.kind();
    view.clip.inputs_order = {uuid_id<ClipInputId>(0x10)};
    view.clip.inputs.entries.push_back({uuid_id<ClipInputId>(0x10), gain_param()});
    view.clip.core_inputs.entries.push_back({CoreInputId::checked("speed"), gain_param()});
    view.clip.core_input_values.entries.push_back({CoreInputId::checked("speed"), ScalarValue::integer(-2)});
    view.clip.connections.outputs.push_back(OutputConnectionView{
        ChannelSource{ChannelSource::CoreOutput{corvane::document::OutputId::checked("audio")}},
        uuid_id<ChannelId>(0x30)});
    view.clip.instances = {uuid_id<InstanceId>(0x20)};
    view.core = std::move(core);
    view.inputs.entries.push_back(
        {uuid_id<ClipInputId>(0x10), ClipInputView{std::nullopt, "", BoolInputContent{true}}});
    view.patch.modulators = {uuid_id<ModulatorId>(0x40)};
    view.modulators.entries.push_back(
        {uuid_id<ModulatorId>(0x40), ModulatorView{"Wobble", LfoContentView{2.0f, true}, {}}});
    // The same channel is listed both as a channel of the mixer and as one of its outputs, so the
    // expected text names it twice.
    view.mixer = MixerView{{uuid_id<ChannelId>(0x30)}, {uuid_id<ChannelId>(0x30)}};
    view.channels.entries.push_back(
        {uuid_id<ChannelId>(0x30),
         ChannelView{"Main",
                     ChannelType::audio(ChannelLayout::stereo),
                     ChannelType::audio(ChannelLayout::stereo),
                     {DeviceView{uuid_id<StepId>(0x50),
                                 std::nullopt,
                                 DeviceKind::gain,
                                 ChannelType::audio(ChannelLayout::stereo),
                                 {ParamView{corvane::document::DeviceParamId::checked("gain"), "Gain", true,
                                            ValueScale::linear, PickParamView{1, 0, {"Off", "On"}}}},
                                 false,
                                 std::nullopt}}}});
    // The context values of an instance are written as pairs, [\"tempo\", value], unlike those of
    // the document properties, which are objects with named members.
    InstanceView instance{uuid_id<ClipId>(0x60), {}, {{ContextKind::tempo, ScalarValue::decimal(120.0f)}}};
    // The input 0x11 is not one of this clip's own inputs, which keeps it apart from 0x10 in the
    // text.
    instance.input_values.entries.push_back({uuid_id<ClipInputId>(0x11), ScalarValue::boolean(false)});
    view.instances.entries.push_back({uuid_id<InstanceId>(0x20), std::move(instance)});
    return view;
}

// The text of single_entry_view around the core's text.
std::string single_entry_golden(const std::string& kind, const std::string& core)
{
    // The text of gain_param(), needed twice: once under the clip's inputs and once under its core
    // inputs.
    const std::string param =
        R"({"name":"Gain","default_value":{"type":"decimal","value":0.5},"min":0.0,"max":1.0,)"
        R"("modulation":null,"drag":null})";
    // Member order counts, since the text is compared as a string. The kind is inserted on its own
    // for the clip record, while `core` goes in as a complete object that names its kind again.
    // Neighbouring literals without a plus between them are joined by the compiler, so a piece may
    // end in the middle of an object.
    return R"({"clip":{"name":"Drums","description":"four on the floor","color":{"palette_index":7},)"
           R"("public":true,"kind":")" +
           kind + R"(","inputs_order":[")" + id_text(0x10) + R"("],"inputs":{")" + id_text(0x10) + R"(":)" +
           param + R"(},"core_inputs":{"speed":)" + param +
           R"(},"core_input_values":{"speed":{"type":"integer","value":-2}},)"
           R"("connections":{"modulations":[],"outputs":[{"source":{"type":"core_output","output":"audio"},)"
           R"("channel":")" +
           id_text(0x30) + R"("}]},"instances":[")" + id_text(0x20) + R"("]},"core":)" + core +
           R"(,"inputs":{")" + id_text(0x10) +
           R"(":{"name":null,"description":"","content":{"type":"bool_input","default_value":true}}},)"
           R"("patch":{"modulators":[")" +
           id_text(0x40) + R"("]},"modulators":{")" + id_text(0x40) +
           R"(":{"name":"Wobble","content":{"type":"lfo","frequency":2.0,"bipolar":true},"params":[]}},)"
           R"("mixer":{"channels":[")" +
           id_text(0x30) + R"("],"outputs":[")" + id_text(0x30) + R"("]},"channels":{")" + id_text(0x30) +
           R"(":{"name":"Main","input_data_type":{"type":"audio","value":"stereo"},)"
           R"("output_data_type":{"type":"audio","value":"stereo"},"devices":[{"step":")" +
           id_text(0x50) +
           R"(","name":null,"kind":"gain","output_data_type":{"type":"audio","value":"stereo"},)"
           R"("params":[{"id":"gain","name":"Gain","is_primary":true,"modulation_shape":"linear",)"
           R"("kind":{"type":"pick","index":1,"default":0,"labels":["Off","On"]}}],"bypassed":false,)"
           R"("label":null}]}},"instances":{")" +
           id_text(0x20) + R"(":{"clip":")" + id_text(0x60) + R"(","input_values":{")" + id_text(0x11) +
           R"(":{"type":"bool","value":false}},"context_values":[["tempo",{"type":"decimal","value":120.0}]]}}})";
}

// One core together with the kind name the clip record must show and the exact text of the core
// alone.
struct CoreCase
{
    const char* kind;
    ClipCoreView core;
    std::string golden;
};

std::vector<CoreCase> core_cases()
{
    // Stack and choice cores name an input after the instance it belongs to, such as enabled:
    // followed by the identifier, so this text appears both as a value of its own and inside those
    // names.
    const std::string i20 = id_text(0x20);
    // Optional members appear both filled and empty where a core has them, and the range end
    // 4294967295 is the largest 32-bit value. The random mode is written by its type alone, so the
    // 0 given to it leaves no trace in the text. A float such as 0.8f must come out as 0.8, not
    // with the extra digits it gains when widened to double. The first entry is also the base view
    // of the test with several entries per map.
    return {
        {"audio",
         AudioCoreView{corvane::document::AssetId{uuid_id<ClipId>(0x70).uuid}, FrameRange{0, 4294967295u},
                       FrameRange{10, 20}, AudioShapeView{48000, ChannelLayout::stereo, 96000},
                       std::string(64, 'a'), LoadMode{LoadMode::Stream{250}}},
         R"({"kind":"audio","asset":")" + id_text(0x70) +
             R"(","range":{"start":0,"end":4294967295},"body":{"start":10,"end":20},)"
             R"("shape":{"rate":48000,"channels":"stereo","frames":96000},"content_hash":")" +
             std::string(64, 'a') + R"(","load":{"type":"stream","prefetch_ms":250}})"},
        {"audio",
         AudioCoreView{corvane::document::AssetId{uuid_id<ClipId>(0x70).uuid}, FrameRange{}, FrameRange{},
                       std::nullopt, std::nullopt, LoadMode{LoadMode::InMemory{}}},
         R"({"kind":"audio","asset":")" + id_text(0x70) +
             R"(","range":{"start":0,"end":0},"body":{"start":0,"end":0},"shape":null,"content_hash":null,)"
             R"("load":{"type":"in_memory"}})"},
        {"stack",
         StackCoreView{{StackLayerView{uuid_id<InstanceId>(0x20), CoreInputId::checked("enabled:" + i20)}}},
         R"({"kind":"stack","layers":[{"instance":")" + i20 + R"(","enabled_input":"enabled:)" + i20 +
             R"("}]})"},
        {"choice",
         ChoiceCoreView{{ChoiceOptionView{uuid_id<InstanceId>(0x20), CoreInputId::checked("weight:" + i20)}},
                        ChoiceMode{ChoiceMode::Random{0}}},
         R"({"kind":"choice","options":[{"instance":")" + i20 + R"(","weight_input":"weight:)" + i20 +
             R"("}],"mode":{"type":"random"}})"},
        {"choice", ChoiceCoreView{{}, ChoiceMode{ChoiceMode::Selection{}}},
         R"({"kind":"choice","options":[],"mode":{"type":"selection"}})"},
        {"sequence", SequenceCoreView{{uuid_id<InstanceId>(0x20)}},
         R"({"kind":"sequence","stages":[")" + i20 + R"("]})"},
        {"loop", LoopCoreView{uuid_id<InstanceId>(0x20), LoopMode::count},
         R"({"kind":"loop","child":")" + i20 + R"(","mode":{"type":"count"}})"},
        {"loop", LoopCoreView{std::nullopt, LoopMode::forever},
         R"({"kind":"loop","child":null,"mode":{"type":"forever"}})"},
        {"notes", NotesCoreView{{NoteView{uuid_id<NoteId>(0x80), -0.5, 0.25, 61.5f, 0.8f}}, 4.0},
         R"({"kind":"notes","notes":[{"id":")" + id_text(0x80) +
             R"(","start_beats":-0.5,"length_beats":0.25,"pitch":61.5,"velocity":0.8}],"body_length":4.0})"},
        {"notes", NotesCoreView{{NoteView{uuid_id<NoteId>(0x80), nan, -nan, -inf, inf}}, nan},
         R"({"kind":"notes","notes":[{"id":")" + id_text(0x80) +
             R"(","start_beats":null,"length_beats":null,"pitch":null,"velocity":null}],"body_length":null})"},
        {"timeline",
         TimelineCoreView{
             {LaneView{uuid_id<LaneId>(0x90), "Lane", {TimelineItemView{uuid_id<InstanceId>(0x20), 8.0}}},
              LaneView{uuid_id<LaneId>(0x91), std::nullopt, {}}},
             16.0},
         R"({"kind":"timeline","lanes":[{"id":")" + id_text(0x90) +
             R"(","name":"Lane","items":[{"instance":")" + i20 + R"(","position":8.0}]},{"id":")" +
             id_text(0x91) + R"(","name":null,"items":[]}],"body_length":16.0})"},
    };
}

// Writes each core twice, alone and inside a full view, so a failure tells whether the core's own
// text or its surroundings went wrong.
TEST(ClipView, EachCoreKindMatchesItsGoldenText)
{
    for (const CoreCase& c : core_cases())
    {
        SCOPED_TRACE(c.golden);
        EXPECT_EQ(written([&](base::json::Writer& writer) { serialize_clip_core_view(writer, c.core); }),
                  c.golden);
        // The core is copied into the view, so the table entry stays usable for the comparison
        // that follows. The case with non-finite notes is still compared as text but not read
        // back; it is recognised by a null start_beats standing just before length_beats, which no
        // other case has.
        const ClipView view = single_entry_view(c.core);
        const std::string text =
            written([&](base::json::Writer& writer) { serialize_clip_view(writer, view); });
        EXPECT_EQ(text, single_entry_golden(c.kind, c.golden));
        // A non-finite number reads back as no number.
        if (c.golden.find("null,\"length_beats\"") == std::string::npos)
            expect_reads_back(text, view);
    }
}

// The number of members of `text`'s object at `path`.
std::size_t member_count(const base::json::Value& tree, std::initializer_list<std::string_view> path)
{
    const base::json::Value* node = &tree;
    // Every key must lead to an object, the last one included, since its members are what is
    // counted. An empty path counts the members of the root.
    for (std::string_view key : path)
        node = &node->member(key);
    return node->as_object().size();
}

// With one entry per map a lost or overwritten entry could go unseen, so each map is grown to four
// and checked by count as well as by reading back.
TEST(ClipView, SeveralEntriesPerMapReadBackAsTheRecord)
{
    ClipView view = single_entry_view(core_cases()[0].core);
    // The numbers 1 to 3 do not meet the identifiers from 0x10 up that the base view uses. A
    // repeated key would merge two members and bring a count below four.
    for (std::uint8_t n = 1; n <= 3; ++n)
    {
        view.clip.inputs.entries.push_back({uuid_id<ClipInputId>(n), gain_param()});
        // The number is promoted to int for to_string, giving names such as \"input 1\" next to
        // the existing \"speed\".
        view.clip.core_inputs.entries.push_back({CoreInputId::checked("input " + std::to_string(n)),
                                                 InputParamView{"In", ScalarValue::integer(n), std::nullopt,
                                                                std::nullopt, std::nullopt, std::nullopt}});
        view.clip.core_input_values.entries.push_back(
            {CoreInputId::checked("input " + std::to_string(n)), ScalarValue::decimal(n * 0.5f)});
        view.inputs.entries.push_back(
            {uuid_id<ClipInputId>(n), ClipInputView{"In", "d", DecimalInputContent{}}});
        view.modulators.entries.push_back(
            {uuid_id<ModulatorId>(n), ModulatorView{std::nullopt, RandomContentView{false}, {}}});
        view.channels.entries.push_back(
            {uuid_id<ChannelId>(n),
             ChannelView{std::nullopt, ChannelType::notes(), ChannelType::notes(), {}}});
        InstanceView instance{uuid_id<ClipId>(n), {}, {}};
        instance.input_values.entries.push_back({uuid_id<ClipInputId>(n), ScalarValue::integer(n)});
        // Offset by 100, this key (101 to 103) cannot equal the one above, so the map inside each
        // instance holds two entries as well. The sum still fits in eight bits.
        instance.input_values.entries.push_back({uuid_id<ClipInputId>(n + 100), ScalarValue::boolean(true)});
        view.instances.entries.push_back({uuid_id<InstanceId>(n), std::move(instance)});
    }
    const std::string text = written([&](base::json::Writer& writer) { serialize_clip_view(writer, view); });
    auto tree = base::json::parse_value(text);
    // The tree is dereferenced below, so a text that does not parse must stop the test here.
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    // Each count is the one entry of the base view plus the three added in the loop: 1 + 3 = 4.
    for (auto path : {std::initializer_list<std::string_view>{"clip", "inputs"},
                      {"clip", "core_inputs"},
                      {"clip", "core_input_values"},
                      {"inputs"},
                      {"modulators"},
                      {"channels"},
                      {"instances"}})
        EXPECT_EQ(member_count(*tree, path), 4u) << *path.begin();
    expect_reads_back(text, view);

    // The maps compare as sets: the same entries in another order are the same view.
    ClipView reordered = view;
    std::ranges::reverse(reordered.channels.entries);
    std::ranges::reverse(reordered.instances.entries);
    EXPECT_TRUE(reordered == view);
    // Ignoring the order must not mean ignoring the content: with one channel gone the views have
    // to differ.
    reordered.channels.entries.pop_back();
    EXPECT_FALSE(reordered == view);
}

TEST(DocumentAndTree, WriteTheirContextValuesAndEntries)
{
    // The quotes in the name must be escaped in the text, and 97.5 is exact as a float.
    DocumentPropertiesView properties{
        "Song \"1\"", {"Ann", "Bo"}, "", 48000, {{ContextKind::tempo, ScalarValue::decimal(97.5f)}}};
    EXPECT_EQ(written([&](base::json::Writer& writer) { serialize_document_properties(writer, properties); }),
              R"({"name":"Song \"1\"","authors":["Ann","Bo"],"description":"","sample_rate":48000,)"
              R"("context_values":[{"context":"tempo","value":{"type":"decimal","value":97.5}}]})");
    // A default record still writes all its members, with empty strings, empty lists and 0, so a
    // reader never has to deal with an absent one.
    EXPECT_EQ(written([](base::json::Writer& writer)
                      { serialize_document_properties(writer, DocumentPropertiesView{}); }),
              R"({"name":"","authors":[],"description":"","sample_rate":0,"context_values":[]})");

    ClipTreeView tree;
    // Folder 1 lists folder 3 as a child although the map has no such entry yet; the serializer
    // writes the reference as it stands and looks nothing up.
    tree.folders.entries.push_back(
        {uuid_id<FolderId>(1),
         FolderView{"Beats",
                    {ClipTreeEntry::clip(uuid_id<ClipId>(2)), ClipTreeEntry::folder(uuid_id<FolderId>(3))}}});
    tree.top_level = {ClipTreeEntry::folder(uuid_id<FolderId>(1))};
    EXPECT_EQ(written([&](base::json::Writer& writer) { serialize_clip_tree_view(writer, tree); }),
              R"({"folders":{")" + id_text(1) + R"(":{"name":"Beats","children":[{"type":"clip","id":")" +
                  id_text(2) + R"("},{"type":"folder","id":")" + id_text(3) +
                  R"("}]}},"top_level":[{"type":"folder","id":")" + id_text(1) + R"("}]})");
    EXPECT_EQ(written([](base::json::Writer& writer) { serialize_clip_tree_view(writer, ClipTreeView{}); }),
              R"({"folders":{},"top_level":[]})");

    // With folder 3 added, the read-back covers a map of two entries and a folder with no
    // children.
    tree.folders.entries.push_back({uuid_id<FolderId>(3), FolderView{"Empty", {}}});
    expect_reads_back(written([&](base::json::Writer& writer) { serialize_clip_tree_view(writer, tree); }),
                      tree);
    // Emptying the authors lets the read-back cover an empty list together with the escaped name.
    properties.authors.clear();
    expect_reads_back(
        written([&](base::json::Writer& writer) { serialize_document_properties(writer, properties); }),
        properties);
}

// Here the text goes back through the readers meant for requests, so both directions have to agree
// on the names and shapes of these values.
TEST(CoreMembers, ModesAndEntriesReadBackThroughTheRequestReaders)
{
    // The stream mode is tried at both ends of its 32-bit range, 0 and 4294967295, so a reader
    // that narrows the number or treats 0 as absent would fail.
    for (const LoadMode& mode : {LoadMode{LoadMode::InMemory{}}, LoadMode{LoadMode::Stream{0}},
                                 LoadMode{LoadMode::Stream{4294967295u}}})
    {
        // A field serializer writes a key with its value, which is only valid inside an object, so
        // the fixture's members_written supplies the braces around it.
        const std::string text = protocol_answer_fixture::members_written(
            [&](base::json::Writer& writer) { serialize_load_mode_field(writer, mode); });
        // The parsed tree is a temporary that ends with this statement, so the reader has to be
        // done with it by then.
        auto back =
            backend::protocol::request::deserialize_load_mode(base::json::parse_value(text)->member("load"));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(*back == mode) << text;
    }
    for (LoopMode mode : {LoopMode::forever, LoopMode::count})
    {
        // A loop mode is written as a complete value with no key of its own, so no enclosing
        // object is needed and the whole text goes to the reader.
        const std::string text =
            written([&](base::json::Writer& writer) { base::json::write_value(writer, mode); });
        auto back = backend::protocol::request::deserialize_loop_mode(*base::json::parse_value(text));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(*back == mode) << text;
    }
    const std::vector<ClipTreeEntry> entries = {ClipTreeEntry::clip(uuid_id<ClipId>(2)),
                                                ClipTreeEntry::folder(uuid_id<FolderId>(3))};
    // Three field serializers run in a row inside one object, which also shows that they place the
    // commas between members correctly.
    const std::string text = protocol_answer_fixture::members_written(
        [&](base::json::Writer& writer)
        {
            serialize_kind_tag_field(writer, "audio");
            serialize_frame_range_field(writer, "range", 1, 2);
            serialize_tree_entry_list_field(writer, "children", entries);
        });
    EXPECT_EQ(text, R"({"kind":"audio","range":{"start":1,"end":2},"children":[{"type":"clip","id":")" +
                        id_text(2) + R"("},{"type":"folder","id":")" + id_text(3) + R"("}]})");
    // Only the children are read back; the kind and the range are covered by the exact text above.
    auto back = backend::protocol::request::deserialize_clip_tree_entries(
        base::json::parse_value(text)->member("children"));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(*back == entries);
}

// The same check as for a whole reply, but with complete clip views of each core kind as the unit
// that is repeated.
TEST(ClipViewWriting, AllocatesNothingPerViewIntoAReusedBuffer)
{
    // The views are built before any counting starts, so their own allocations stay out of the
    // figures.
    std::vector<ClipView> views;
    for (const CoreCase& c : core_cases())
        views.push_back(single_entry_view(c.core));
    // Takes over the buffer's storage, writes `count` views into it and hands the storage back, so
    // successive calls work on the same memory.
    const auto write_all = [&](std::string& buffer, std::size_t count)
    {
        vessik_testing::ScopedAllocationCounter counter;
        base::json::Writer writer = answer_writer(std::move(buffer));
        // An array around the views makes any number of them a single valid JSON text, which
        // finish() can then report as complete.
        writer.begin_array();
        // The index wraps around the eleven sample views, so a thousand writes go through them
        // ninety times and then ten more.
        for (std::size_t i = 0; i < count; ++i)
            serialize_clip_view(writer, views[i % views.size()]);
        writer.end_array();
        auto text = std::move(writer).finish();
        // Read before the expectation below, which might itself allocate.
        const std::uint64_t allocations = counter.count();
        EXPECT_TRUE(text.ok());
        buffer = std::move(*text);
        return allocations;
    };
    std::string buffer;
    // The first call grows the buffer to hold a thousand views; its result is ignored because that
    // growth is expected.
    write_all(buffer, 1000);
    const std::size_t capacity = buffer.capacity();
    // Only the writer's stack of open objects allocates, once per depth, however many views it writes.
    const std::uint64_t for_one = write_all(buffer, 1);
    // A single view already reaches the deepest nesting, the labels of the device's pick
    // parameter, and all sample views share that channel. Writing more of them therefore gives the
    // stack no reason to grow further.
    const std::uint64_t for_thousand = write_all(buffer, 1000);
    EXPECT_EQ(for_thousand, for_one);
    EXPECT_LE(for_thousand, 8u);
    // An unchanged capacity shows that the storage survived the short text as well as the long one
    // and was not replaced on the way.
    EXPECT_EQ(buffer.capacity(), capacity);
}

} // namespace protocol_answer_clip_views_test
