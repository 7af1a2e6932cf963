/*
 * Checks that the request codecs for small model types agree with the model and undo each other.
 * The first test compares the wire name tables with the model enumerations position by position.
 * The second writes values to compact JSON, compares the text exactly and reads it back through
 * the tree parser. The last reads the same types as fields of a record, once from an object and
 * once from an array, and then looks at a refusal that comes from inside a field.
 */
#include "backend/src/protocol/request/kinds.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace protocol_request_model_codecs_test
{

using backend::protocol::request::ModulatorKind;
using base::json::enum_table;
using corvane::document::ScalarValue;
using corvane::document::ValueKind;
using corvane::document::clip::inputs::InputSetting;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
namespace wire = backend::protocol::request::wire;

// Writes `value`, expects `text` exactly, and reads the text back as a parsed request would hold it.
template <class T, class Read> void check_round_trip(const T& value, const std::string& text, Read read)
{
    // The helper runs many times in one test, so the trace names the failing value by its text. A
    // failed ASSERT below returns from this helper alone, and the calling test goes on with its
    // next value.
    SCOPED_TRACE(text);
    auto written = base::json::write_compact(value);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(*written, text);
    // Parses the text just written rather than `text`. If the two differ, the EXPECT above reports
    // it and the way back is still tried.
    auto tree = base::json::parse_value(*written);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    auto back = read(*tree);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(*back == value);
}

TEST(TwinNames, MatchTheModelEnumerationsOneToOne)
{
    constexpr auto device_names = enum_table<wire::DeviceKind>.names;
    // Must stay an ASSERT: the loop runs to the length of the wire table and indexes the model's
    // list with it, so a longer wire table would read past the end.
    ASSERT_EQ(device_names.size(), corvane::document::clip::mixer::device::all_device_kinds.size());
    for (std::size_t i = 0; i < device_names.size(); ++i)
    {
        DeviceKind kind = corvane::document::clip::mixer::device::all_device_kinds[i];
        // Both sides are tied to the position as well as to the name. Two enumerators swapped on
        // one side would keep the same set of names but fail here.
        EXPECT_EQ(static_cast<std::size_t>(kind), i);
        EXPECT_EQ(device_names[i], corvane::document::clip::mixer::device::name(kind));
    }

    // The model's debug names are the wire names as model names.
    constexpr std::array<ValueKind, 3> value_kinds = {ValueKind::bool_, ValueKind::integer,
                                                      ValueKind::decimal};
    // The kinds above are written out by hand in enumerator order, so a name added to the wire
    // table needs an entry there too, or the size check fails.
    constexpr auto kind_names = enum_table<wire::InputKind>.names;
    ASSERT_EQ(kind_names.size(), value_kinds.size());
    for (std::size_t i = 0; i < kind_names.size(); ++i)
    {
        EXPECT_EQ(static_cast<std::size_t>(value_kinds[i]), i);
        EXPECT_EQ(base::json::model_name(kind_names[i]), corvane::document::name(value_kinds[i]));
    }

    constexpr std::array<ChannelLayout, 2> layouts = {ChannelLayout::mono, ChannelLayout::stereo};
    constexpr auto layout_names = enum_table<wire::ChannelLayout>.names;
    ASSERT_EQ(layout_names.size(), layouts.size());
    for (std::size_t i = 0; i < layout_names.size(); ++i)
    {
        // As above, the enumerator's number must equal its place in the wire table: mono is 0 and
        // stereo is 1.
        EXPECT_EQ(static_cast<std::size_t>(layouts[i]), i);
        EXPECT_EQ(base::json::model_name(layout_names[i]), corvane::document::debug_text(layouts[i]));
    }
}

TEST(ModelCodecs, WriteWhatTheyReadTagFirst)
{
    using namespace backend::protocol::request;
    // Goes through the model's own list and builds the expected text from the model's name, so a
    // device kind added there is covered without a change here. The other kinds are listed one by
    // one.
    for (DeviceKind kind : corvane::document::clip::mixer::device::all_device_kinds)
        check_round_trip(kind, "\"" + std::string(corvane::document::clip::mixer::device::name(kind)) + "\"",
                         deserialize_device_kind);
    check_round_trip(ValueKind::bool_, R"("bool")", deserialize_input_kind);
    check_round_trip(ValueKind::integer, R"("integer")", deserialize_input_kind);
    check_round_trip(ValueKind::decimal, R"("decimal")", deserialize_input_kind);
    check_round_trip(ModulatorKind::random, R"("random")", deserialize_modulator_kind);
    check_round_trip(ModulatorKind::lfo, R"("lfo")", deserialize_modulator_kind);

    check_round_trip(ScalarValue::boolean(true), R"({"type":"bool","value":true})", deserialize_scalar_value);
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit in
    // an int, and the minus sign would be applied to that literal only afterwards.
    check_round_trip(ScalarValue::integer(-2147483647 - 1), R"({"type":"integer","value":-2147483648})",
                     deserialize_scalar_value);
    // 0.1f is not exactly 0.1; widened to double it is about 0.10000000149. The text must
    // therefore hold the shortest digits that identify the float, and reading them must give the
    // same float again.
    check_round_trip(ScalarValue::decimal(0.1f), R"({"type":"decimal","value":0.1})",
                     deserialize_scalar_value);

    check_round_trip(InputSetting{InputSetting::Bipolar{true}}, R"({"type":"bipolar","value":true})",
                     deserialize_input_setting);
    // Default, Min and Max hold a whole scalar, so the inner value brings its own tag and the text
    // nests two type/value pairs. Bipolar holds a bare boolean.
    check_round_trip(InputSetting{InputSetting::Default{ScalarValue::integer(3)}},
                     R"({"type":"default","value":{"type":"integer","value":3}})", deserialize_input_setting);
    check_round_trip(InputSetting{InputSetting::Min{ScalarValue::decimal(-1.5f)}},
                     R"({"type":"min","value":{"type":"decimal","value":-1.5}})", deserialize_input_setting);
    check_round_trip(InputSetting{InputSetting::Max{ScalarValue::boolean(false)}},
                     R"({"type":"max","value":{"type":"bool","value":false}})", deserialize_input_setting);

    check_round_trip(ChannelType::audio(ChannelLayout::mono), R"({"type":"audio","value":"mono"})",
                     deserialize_channel_type);
    check_round_trip(ChannelType::audio(ChannelLayout::stereo), R"({"type":"audio","value":"stereo"})",
                     deserialize_channel_type);
    // Notes carries no data, so the writer must leave out the "value" key instead of writing null.
    check_round_trip(ChannelType::notes(), R"({"type":"notes"})", deserialize_channel_type);
}

// A request record holding model values, as the mutation readers declare them; a type without an empty value
// starts from one the record gives it.
struct SetInput
{
    ValueKind kind{};
    InputSetting setting;
    ChannelType data_type = ChannelType::notes();
};

// The order of the fields here sets the positions in the array form: kind, then setting, then
// data_type. Reordering them changes which arrays can be read.
constexpr auto json_record(std::type_identity<SetInput>)
{
    using base::json::field;
    return base::json::record<SetInput>("SetInput", field<&SetInput::kind>("kind"),
                                        field<&SetInput::setting>("setting"),
                                        field<&SetInput::data_type>("data_type"));
}

TEST(ModelCodecs, ServeAsFieldsOfRequestRecords)
{
    // The keys stand in another order than the record declares them, which must make no difference
    // for an object. The array below has to follow the declared order, and its [0,"stereo"] gives
    // the tag as an index, 0 being audio.
    const std::string object =
        R"({"data_type":{"type":"audio","value":"stereo"},"kind":"decimal","setting":{"type":"bipolar","value":true}})";
    const std::string array = R"(["decimal",["bipolar",true],[0,"stereo"]])";
    for (const std::string& text : {object, array})
    {
        SCOPED_TRACE(text);
        auto tree = base::json::parse_value(text);
        ASSERT_TRUE(tree.ok());
        auto read = base::json::read_tree<SetInput>(*tree, base::json::Flavour::buffered);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->kind, ValueKind::decimal);
        EXPECT_EQ(read->setting, InputSetting{InputSetting::Bipolar{true}});
        EXPECT_EQ(read->data_type, ChannelType::audio(ChannelLayout::stereo));
    }
    // This text has two faults: notes comes with a value, and "setting" is missing. The fault
    // inside data_type is the one reported, with the nested reader's message unchanged.
    auto faulty =
        base::json::parse_value(R"({"data_type":{"type":"notes","value":"mono"},"kind":"decimal"})");
    EXPECT_EQ(base::json::read_tree<SetInput>(*faulty, base::json::Flavour::buffered).error().message,
              "invalid type: string \"mono\", expected unit variant ChannelType::Notes");
}

} // namespace protocol_request_model_codecs_test
