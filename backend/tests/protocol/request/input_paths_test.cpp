/*
 * Checks how JSON trees are read into input paths, sources, modulation mappings, channel sources
 * and context kinds, and how these are written back. A case text becomes a tree, a deserialize
 * function reads it, and the value or the exact error message is compared with a table. Texts with
 * ids mostly use one-letter marks that request() swaps for the quoted ids, whose parsed forms are
 * constants shared by the tests. The last tests cover to_model and from_model, where names have a
 * length limit that reading does not apply, and the trip from value to text and back.
 */
#include "backend/src/protocol/request/input_paths.h"

#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/io.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace protocol_request_input_paths_test
{

using backend::protocol::request::ChannelSource;
using backend::protocol::request::deserialize_channel_source;
using backend::protocol::request::deserialize_context_kind;
using backend::protocol::request::deserialize_input_path;
using backend::protocol::request::deserialize_modulation_mapping;
using backend::protocol::request::deserialize_source;
using backend::protocol::request::InputPath;
using backend_test::as_written;
using backend_test::VariantSample;
using base::json::Value;
using corvane::document::Source;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::modulation::ModulationMapping;
namespace input_path = backend::protocol::request::input_path;
namespace channel_source = backend::protocol::request::channel_source;
namespace wire = backend::protocol::request::wire;
namespace model = corvane::document;

// A bad text records a test failure and yields an id around a default Uuid; the parse result is
// dereferenced only when it succeeded.
template <class Id> Id id_of(std::string_view text)
{
    auto uuid = base::json::parse_uuid(text);
    EXPECT_TRUE(uuid.ok()) << text;
    return Id{uuid.ok() ? *uuid : base::Uuid()};
}

// The ids differ from one another, so a reader that took one from the wrong field would fail the
// comparison. A new id here must not end in sixteen zero hex digits, since the readers refuse an
// id whose low half is zero.
constexpr std::string_view channel_text = "c4a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view step_text = "57a1b2c3-0000-4000-8000-000000000002";
constexpr std::string_view instance_text = "1a5a1b2c-0000-4000-8000-000000000003";
constexpr std::string_view input_text = "17a1b2c3-0000-4000-8000-000000000004";
constexpr std::string_view modulator_text = "30d0b2c3-0000-4000-8000-000000000005";

const auto channel = id_of<model::ChannelId>(channel_text);
const auto step = id_of<model::StepId>(step_text);
const auto instance = id_of<model::InstanceId>(instance_text);
const auto input = id_of<model::ClipInputId>(input_text);
const auto modulator = id_of<model::ModulatorId>(modulator_text);

// Escapes nothing, so the text must not hold a quote, a backslash or a control character.
std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// A JSON text with C, S, I, N and M standing for the channel, step, instance, input and modulator ids, and Z
// for `other`.
Value request(std::string_view text, std::string_view other = {})
{
    std::string expanded;
    // Works on single characters and knows nothing of JSON strings, so one of these capitals
    // inside a key or name is replaced as well: the tag "Input" would come out as broken JSON. For
    // example, ["device_param",C,S,"p"] becomes an array whose second and third elements are the
    // quoted channel and step ids.
    for (char c : text)
    {
        switch (c)
        {
        case 'C':
            expanded += quoted(channel_text);
            break;
        case 'S':
            expanded += quoted(step_text);
            break;
        case 'I':
            expanded += quoted(instance_text);
            break;
        case 'N':
            expanded += quoted(input_text);
            break;
        case 'M':
            expanded += quoted(modulator_text);
            break;
        case 'Z':
            expanded += quoted(other);
            break;
        default:
            expanded += c;
        }
    }
    return as_written(expanded);
}

// Builds cases from the shape of InputPath and one sample per variant, and runs
// deserialize_input_path on them. The samples and the values list the variants in the same order
// and give the same content, once as JSON and once as C++.
TEST(InputPathReading, ReadsEveryVariantInEveryFormAndRefusesEveryShapeFault)
{
    // A field's content is JSON text, so a string brings its own quotes, by raw literal or by
    // quoted(). The phrase beside the fields counts them, with "element" for one and "elements"
    // for more, so it has to change when a variant gains a field.
    const VariantSample samples[] = {
        {{{"input", R"("cutoff")"}}, "struct variant InputPath::CoreInput with 1 element"},
        {{{"instance", quoted(instance_text)}, {"input", quoted(input_text)}},
         "struct variant InputPath::InstanceInput with 2 elements"},
        {{{"instance", quoted(instance_text)}, {"context", R"("tempo")"}},
         "struct variant InputPath::InstanceContext with 2 elements"},
        {{{"channel", quoted(channel_text)}, {"step", quoted(step_text)}, {"param", R"("cutoff_hz")"}},
         "struct variant InputPath::DeviceParam with 3 elements"},
        {{{"modulator", quoted(modulator_text)}, {"param", R"("frequency")"}},
         "struct variant InputPath::ModulatorParam with 2 elements"},
    };
    const std::vector<InputPath> values = {
        input_path::CoreInput{"cutoff"},
        input_path::InstanceInput{instance, input},
        input_path::InstanceContext{instance, ContextKind::tempo},
        input_path::DeviceParam{channel, step, "cutoff_hz"},
        input_path::ModulatorParam{modulator, "frequency"},
    };
    backend_test::expect_shape_cases(
        backend_test::union_cases(backend_test::union_shape<InputPath>(), samples), deserialize_input_path,
        std::span<const InputPath>(values));
}

// The shape is taken from wire::Source, yet the expected values are the document model's Source:
// this reader returns the model type directly, with no separate to_model step.
TEST(SourceReading, ReadsEveryVariantInEveryFormAndRefusesEveryShapeFault)
{
    const VariantSample samples[] = {
        {{{"input", quoted(input_text)}}, "struct variant Source::Input with 1 element"},
        {{{"modulator", quoted(modulator_text)}}, "struct variant Source::Modulator with 1 element"},
        {{{"context", R"({"tempo":{}})"}}, "struct variant Source::Context with 1 element"},
    };
    const std::vector<Source> values = {Source::input(input), Source::modulator(modulator),
                                        Source::context(ContextKind::tempo)};
    backend_test::expect_shape_cases(
        backend_test::union_cases(backend_test::union_shape<wire::Source>(), samples), deserialize_source,
        std::span<const Source>(values));
}

TEST(ModulationMappingReading, ReadsEveryVariantInEveryFormAndRefusesEveryShapeFault)
{
    // The second entry is empty because Bool has no fields, so there is nothing to sample and no
    // struct phrase to give. f32 holds -0.25 exactly, so the comparison with the expected depth
    // involves no rounding.
    const VariantSample samples[] = {
        {{{"depth", "-0.25"}}, "struct variant ModulationMapping::Number with 1 element"},
        {},
    };
    const std::vector<ModulationMapping> values = {{ModulationMapping::Number{-0.25f}},
                                                   {ModulationMapping::Bool{}}};
    backend_test::expect_shape_cases(
        backend_test::union_cases(backend_test::union_shape<wire::ModulationMapping>(), samples),
        deserialize_modulation_mapping, std::span<const ModulationMapping>(values));
}

TEST(ChannelSourceReading, ReadsEveryVariantInEveryFormAndRefusesEveryShapeFault)
{
    const VariantSample samples[] = {
        {{{"output", R"("output")"}}, "struct variant ChannelSource::CoreOutput with 1 element"},
        {{{"instance", quoted(instance_text)}, {"output", R"("out 2")"}},
         "struct variant ChannelSource::InstanceOutput with 2 elements"},
    };
    const std::vector<ChannelSource> values = {channel_source::CoreOutput{"output"},
                                               channel_source::InstanceOutput{instance, "out 2"}};
    backend_test::expect_shape_cases(
        backend_test::union_cases(backend_test::union_shape<ChannelSource>(), samples),
        deserialize_channel_source, std::span<const ChannelSource>(values));
}

// Folds a read into one string so that a table can list successes and refusals in one column. A
// value that reads but differs gives "another value", which no table expects, so it shows up as a
// mismatch.
template <class T> std::string outcome(const base::Result<T>& read, const T& expected)
{
    if (!read.ok())
        return read.error().message;
    return *read == expected ? "ok" : "another value";
}

struct PathCase
{
    const char* input;
    // Left as {} in rows that must fail, where outcome() returns the error before comparing.
    InputPath expected;
    std::string outcome; // "ok" when it reads as `expected`, else the error
};

TEST(InputPathReading, TakesAnyNameAndPassesFieldErrorsUp)
{
    const std::string long_name(200, 'p');
    const std::string unknown =
        "unknown variant `DeviceParam`, expected one of `core_input`, `instance_input`, "
        "`instance_context`, `device_param`, `modulator_param`";
    // A tag given as a number is an index counted from zero: core_input is 0, instance_input 1 and
    // instance_context 2, so 3 reads as device_param. In the array form the tag comes first and
    // the fields follow by position, for device_param the channel, the step and the param. Tags
    // are the snake_case names, so the C++ name DeviceParam is refused in both forms.
    const PathCase cases[] = {
        // Names are any text; a key of another variant is foreign.
        {R"({"type":"core_input","input":"","channel":{"x":[C]}})", input_path::CoreInput{""}, "ok"},
        {R"({"type":"modulator_param","modulator":M,"param":" Frequency "})",
         input_path::ModulatorParam{modulator, " Frequency "}, "ok"},
        {R"(["device_param",C,S,"cutoff_hz"])", input_path::DeviceParam{channel, step, "cutoff_hz"}, "ok"},
        {R"({"type":3,"channel":C,"step":S,"param":"cutoff_hz"})",
         input_path::DeviceParam{channel, step, "cutoff_hz"}, "ok"},
        {R"({"type":"DeviceParam"})", {}, unknown},
        {R"(["DeviceParam",C,S,"cutoff_hz"])", {}, unknown},
        // The tag is judged before any field.
        {R"({"type":"nope","input":5})",
         {},
         "unknown variant `nope`, expected one of `core_input`, "
         "`instance_input`, `instance_context`, `device_param`, `modulator_param`"},
        {R"({"type":"core_input","input":5})", {}, "invalid type: integer `5`, expected a string"},
        {R"({"type":"instance_input","instance":5,"input":N})",
         {},
         "invalid type: integer `5`, expected a formatted UUID string"},
        {R"({"type":"instance_input","instance":"not-a-uuid","input":N})", {}, ""},
        {R"({"type":"instance_context","instance":I,"context":"Tempo"})",
         {},
         "unknown variant `Tempo`, expected `tempo`"},
        {R"(["instance_context",I,7])", {}, "invalid type: integer `7`, expected string or map"},
        // The first faulty element of the array form is reported.
        {R"(["device_param",5,6])", {}, "invalid type: integer `5`, expected a formatted UUID string"},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto read = deserialize_input_path(request(c.input));
        // An empty outcome marks the row that must fail inside UUID parsing. Just the start of its
        // message is compared, so the detail after the prefix may change without breaking the
        // test.
        if (c.outcome.empty())
            EXPECT_TRUE(!read.ok() && read.error().message.starts_with("UUID parsing failed: "));
        else
            EXPECT_EQ(outcome(read, c.expected), c.outcome);
    }
    // Reading puts no limit on a name, so all 200 characters must come back. The limit belongs to
    // to_model, which takes at most 47 for a core input.
    auto long_read =
        deserialize_input_path(as_written(R"({"type":"core_input","input":")" + long_name + "\"}"));
    EXPECT_EQ(outcome(long_read, InputPath(input_path::CoreInput{long_name})), "ok");
}

// The reader is a template parameter because the readers passed in return different result types.
// The text skips request()'s letter swapping, so a tag such as "Input" keeps its capital I.
template <class Read> std::string error_of(Read read, std::string_view text)
{
    auto result = read(as_written(text));
    return result.ok() ? "ok" : result.error().message;
}

TEST(InputPathReading, NamesItsTypeWhenGivenNoUnion)
{
    EXPECT_EQ(error_of(deserialize_input_path, R"("core_input")"),
              R"(invalid type: string "core_input", expected internally tagged enum InputPath)");
    EXPECT_EQ(error_of(deserialize_source, R"("input")"),
              R"(invalid type: string "input", expected internally tagged enum Source)");
    EXPECT_EQ(error_of(deserialize_modulation_mapping, "0.5"),
              "invalid type: floating point `0.5`, expected internally tagged enum ModulationMapping");
    EXPECT_EQ(error_of(deserialize_channel_source, "null"),
              "invalid type: null, expected internally tagged enum ChannelSource");
    // An empty array is an accepted form without its first element, so the complaint is about the
    // missing tag and not the kind of node.
    EXPECT_EQ(error_of(deserialize_channel_source, "[]"), "missing field `type`");
    // The wording depends on how many names there are: three or more follow "one of", two are
    // joined by "or", and a single one, as for ContextKind, stands alone.
    EXPECT_EQ(error_of(deserialize_source, R"({"type":"Input"})"),
              "unknown variant `Input`, expected one of `input`, `modulator`, `context`");
    EXPECT_EQ(error_of(deserialize_channel_source, R"({"type":"output"})"),
              "unknown variant `output`, expected `core_output` or `instance_output`");
}

// A well-formed UUID is still refused when its last sixteen hex digits are all zero. The message
// quotes the text as it was sent, with braces and capitals kept and no hyphens added.
TEST(RequestIds, RefuseAnIdWhoseLowHalfIsZeroAsWritten)
{
    // An empty error means the id is accepted. The last two rows sit at the edges of the low half:
    // 0000-000000000001 sets just its lowest bit, 8000-000000000000 just its highest.
    const std::pair<std::string, std::string> cases[] = {
        {"12345678-9abc-4def-0000-000000000000",
         R"(invalid value: string "12345678-9abc-4def-0000-000000000000", expected a UUID whose low 64 bits )"
         "are not all zero"},
        {"{12345678-9ABC-4DEF-0000-000000000000}",
         R"(invalid value: string "{12345678-9ABC-4DEF-0000-000000000000}", expected a UUID whose low 64 )"
         "bits are not all zero"},
        {"00000000000000000000000000000000",
         R"(invalid value: string "00000000000000000000000000000000", expected a UUID whose low 64 bits are )"
         "not all zero"},
        // One bit of the low half is enough; the high half may be zero.
        {"00000000-0000-0000-0000-000000000001", ""},
        {"ffffffff-ffff-ffff-8000-000000000000", ""},
    };
    for (const auto& [text, error] : cases)
    {
        SCOPED_TRACE(text);
        // Every identifier field of these values reads through the same codec.
        const char* inputs[] = {
            R"({"type":"instance_input","instance":Z,"input":N})",
            R"({"type":"instance_input","instance":I,"input":Z})",
            R"(["device_param",Z,S,"p"])",
            R"(["device_param",C,Z,"p"])",
            R"(["modulator_param",Z,"p"])",
            R"(["instance_context",Z,"tempo"])",
        };
        // Z fills one id field per template while the other ids are valid, so an error can only
        // come from the field under test. The loop variable hides the namespace-level `input` id
        // inside the loop.
        for (const char* input : inputs)
        {
            auto read = deserialize_input_path(request(input, text));
            EXPECT_EQ(read.ok() ? "" : read.error().message, error) << input;
        }
        for (const char* input : {R"(["input",Z])", R"(["modulator",Z])"})
        {
            auto read = deserialize_source(request(input, text));
            EXPECT_EQ(read.ok() ? "" : read.error().message, error) << input;
        }
        auto channel_read =
            deserialize_channel_source(as_written(R"(["instance_output",")" + text + R"(","o"])"));
        EXPECT_EQ(channel_read.ok() ? "" : channel_read.error().message, error);
    }
}

TEST(ModulationMappingReading, TakesAnyNumberAsTheNearestF32)
{
    // 16777217 is 2^24 + 1, which f32 cannot hold: 16777216 and 16777218 are equally near, and the
    // tie goes to the one with the even significand, 16777216. The largest finite f32 is about
    // 3.4e38, so 1e39 must become infinity and not an error. The text 0.1 must give the same float
    // as the literal 0.1f, which is why the depths can be compared exactly.
    const std::pair<const char*, float> depths[] = {
        {"2", 2.0f},        {"-3", -3.0f},        {"0.1", 0.1f},
        {"1e39", INFINITY}, {"-1e39", -INFINITY}, {"16777217", 16777216.0f},
    };
    for (const auto& [text, expected] : depths)
    {
        SCOPED_TRACE(text);
        auto read = deserialize_modulation_mapping(
            as_written(std::string(R"({"type":"number","depth":)") + text + "}"));
        ASSERT_TRUE(read.ok()) << read.error().message;
        const auto* number = std::get_if<ModulationMapping::Number>(&read->value);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->depth, expected);
    }
    // Only numbers are taken this freely: a string is refused even if it spells a number, and null
    // does not count as zero.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"type":"number","depth":"0.5"})", R"(invalid type: string "0.5", expected f32)"},
        {R"({"type":"number","depth":null})", "invalid type: null, expected f32"},
        {R"({"type":"Number","depth":1})", "unknown variant `Number`, expected `number` or `bool`"},
    };
    for (const auto& [text, error] : refused)
    {
        SCOPED_TRACE(text);
        auto read = deserialize_modulation_mapping(as_written(text));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, error);
    }
    // "bool" ignores a depth beside it.
    auto with_depth = deserialize_modulation_mapping(as_written(R"({"type":"bool","depth":0.5})"));
    ASSERT_TRUE(with_depth.ok());
    EXPECT_TRUE(*with_depth == ModulationMapping{ModulationMapping::Bool{}});
}

// Runs the same texts through three readers: the kind alone, as a source's context, and as an
// element of an instance_context array. One expected message serves all three, so an enclosing
// value must pass an inner error up unchanged.
TEST(ContextKindReading, ReadsThePlainStringAloneAndInsideSources)
{
    // A kind may be a string or an object with exactly one entry whose value is null or {}, the
    // two forms of "unit". So {"tempo":null,"x":null} fails although it holds a good name, and
    // {"tempo":{"a":null}} fails because the inner object is not empty.
    const std::pair<const char*, const char*> cases[] = {
        {R"("tempo")", "ok"},
        {R"({"tempo":null})", "ok"},
        {R"({"tempo":{}})", "ok"},
        {R"("Tempo")", "unknown variant `Tempo`, expected `tempo`"},
        {R"("")", "unknown variant ``, expected `tempo`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"tempo":null,"x":null})", "invalid value: map, expected map with a single key"},
        {R"({"tempo":1})", "invalid type: integer `1`, expected unit"},
        {R"({"tempo":{"a":null}})", "invalid type: map, expected unit"},
        {R"({"tempo":[]})", "invalid type: sequence, expected unit"},
        // The name is judged before the entry's value.
        {R"({"Tempo":1})", "unknown variant `Tempo`, expected `tempo`"},
        {R"(7)", "invalid type: integer `7`, expected string or map"},
        {R"(null)", "invalid type: null, expected string or map"},
        {R"(true)", "invalid type: boolean `true`, expected string or map"},
        {R"(["tempo"])", "invalid type: sequence, expected string or map"},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(outcome(deserialize_context_kind(as_written(text)), ContextKind::tempo), expected);
        // The same reading stands behind a source's context and an instance's context.
        EXPECT_EQ(outcome(deserialize_source(
                              as_written(std::string(R"({"type":"context","context":)") + text + "}")),
                          Source::context(ContextKind::tempo)),
                  expected);
        EXPECT_EQ(
            outcome(deserialize_input_path(request(std::string(R"(["instance_context",I,)") + text + "]")),
                    InputPath(input_path::InstanceContext{instance, ContextKind::tempo})),
            expected);
    }
}

// A name that is too long makes to_model return an empty optional. Paths made only of ids or a
// context kind have no name to measure and must convert.
TEST(InputPathConversion, RefusesOnlyNamesLongerThanTheModelHolds)
{
    // These are the longest names that fit, 47 characters for a core input and 31 for a device or
    // modulator parameter. The _over strings add one, so both sides of each limit are tested.
    const std::string core(47, 'c');
    const std::string param(31, 'p');
    const std::string core_over = core + "c";
    const std::string param_over = param + "p";
    struct Case
    {
        InputPath path;
        bool fits;
    };
    const Case cases[] = {
        {input_path::CoreInput{""}, true},
        {input_path::CoreInput{core}, true},
        {input_path::CoreInput{core_over}, false},
        {input_path::DeviceParam{channel, step, param}, true},
        {input_path::DeviceParam{channel, step, param_over}, false},
        {input_path::ModulatorParam{modulator, param}, true},
        {input_path::ModulatorParam{modulator, param_over}, false},
        {input_path::InstanceInput{instance, input}, true},
        {input_path::InstanceContext{instance, ContextKind::tempo}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(*base::json::write_compact(c.path));
        auto converted = backend::protocol::request::to_model(c.path);
        // A wrong row ends the test here, so past this line `converted` is empty just in the rows
        // that must not fit, and those have nothing to convert back.
        ASSERT_EQ(converted.has_value(), c.fits);
        // A path that fits comes back unchanged.
        if (converted)
        {
            EXPECT_TRUE(backend::protocol::request::from_model(*converted) == c.path);
        }
    }

    // Output names have the same limit as core inputs, 47 characters, in both variants.
    const std::string output(47, 'o');
    const std::pair<ChannelSource, bool> sources[] = {
        {channel_source::CoreOutput{output}, true},
        {channel_source::CoreOutput{output + "o"}, false},
        {channel_source::InstanceOutput{instance, output}, true},
        {channel_source::InstanceOutput{instance, output + "o"}, false},
    };
    for (const auto& [source, fits] : sources)
    {
        auto converted = backend::protocol::request::to_model(source);
        ASSERT_EQ(converted.has_value(), fits);
        if (converted)
        {
            EXPECT_TRUE(backend::protocol::request::from_model(*converted) == source);
        }
    }
}

// Writes `value`, expects `text` exactly (tag first), and reads the text back as a parsed request holds it.
template <class T, class Read> void expect_round_trip(const T& value, const std::string& text, Read read)
{
    // A failed ASSERT returns from this function alone, which is why it returns void; the calling
    // test goes on to its next value.
    SCOPED_TRACE(text);
    auto written = base::json::write_compact(value);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(*written, text);
    // The readers take a tree and not text, so the written text is parsed first. Comparing the
    // text as well as the value matters: a writer and a reader that shared a wrong key name would
    // still agree with each other.
    auto tree = base::json::parse_value(*written);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    auto back = read(*tree);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(*back == value);
}

TEST(InputPathCodecs, WriteWhatTheyRead)
{
    const std::string i = quoted(instance_text);
    expect_round_trip(InputPath(input_path::CoreInput{"bpm"}), R"({"type":"core_input","input":"bpm"})",
                      deserialize_input_path);
    expect_round_trip(InputPath(input_path::InstanceInput{instance, input}),
                      R"({"type":"instance_input","instance":)" + i + R"(,"input":)" + quoted(input_text) +
                          "}",
                      deserialize_input_path);
    expect_round_trip(InputPath(input_path::InstanceContext{instance, ContextKind::tempo}),
                      R"({"type":"instance_context","instance":)" + i + R"(,"context":"tempo"})",
                      deserialize_input_path);
    expect_round_trip(InputPath(input_path::DeviceParam{channel, step, "cutoff_hz"}),
                      R"({"type":"device_param","channel":)" + quoted(channel_text) + R"(,"step":)" +
                          quoted(step_text) + R"(,"param":"cutoff_hz"})",
                      deserialize_input_path);
    expect_round_trip(InputPath(input_path::ModulatorParam{modulator, "frequency"}),
                      R"({"type":"modulator_param","modulator":)" + quoted(modulator_text) +
                          R"(,"param":"frequency"})",
                      deserialize_input_path);
    expect_round_trip(ChannelSource(channel_source::CoreOutput{"output"}),
                      R"({"type":"core_output","output":"output"})", deserialize_channel_source);
    expect_round_trip(ChannelSource(channel_source::InstanceOutput{instance, "output"}),
                      R"({"type":"instance_output","instance":)" + i + R"(,"output":"output"})",
                      deserialize_channel_source);
    expect_round_trip(Source::input(input), R"({"type":"input","input":)" + quoted(input_text) + "}",
                      deserialize_source);
    expect_round_trip(Source::modulator(modulator),
                      R"({"type":"modulator","modulator":)" + quoted(modulator_text) + "}",
                      deserialize_source);
    expect_round_trip(Source::context(ContextKind::tempo), R"({"type":"context","context":"tempo"})",
                      deserialize_source);
    // The f32 must be written as the short 0.1 and not with the extra digits it shows when widened
    // to double, 0.10000000149 and so on.
    expect_round_trip(ModulationMapping{ModulationMapping::Number{0.1f}}, R"({"type":"number","depth":0.1})",
                      deserialize_modulation_mapping);
    // A variant without fields writes its tag alone, with no null or zero depth.
    expect_round_trip(ModulationMapping{ModulationMapping::Bool{}}, R"({"type":"bool"})",
                      deserialize_modulation_mapping);
    expect_round_trip(ContextKind::tempo, R"("tempo")", deserialize_context_kind);
    // The name of the kind exists twice, in the request's table and in the model's key(); this
    // keeps the two from drifting apart.
    EXPECT_EQ(base::json::enum_table<wire::ContextKind>.names[0],
              corvane::document::clip::context::key(ContextKind::tempo));
}

// Starts from the model instead: from_model, write, parse, read and to_model must together lead
// back to the value they began with.
TEST(InputPathCodecs, WriteTheModelsPathsAsTheRequestReadsThem)
{
    const auto core = model::CoreInputId::checked("bpm");
    const auto param = model::DeviceParamId::checked("cutoff_hz");
    const auto frequency = model::ModulatorParamId::checked("frequency");
    const model::InputPath paths[] = {
        {model::InputPath::CoreInput{core}},
        {model::InputPath::InstanceInput{instance, input}},
        {model::InputPath::InstanceContext{instance, ContextKind::tempo}},
        {model::InputPath::DeviceParam{{channel, step, param}}},
        {model::InputPath::ModulatorParam{modulator, frequency}},
    };
    for (const model::InputPath& path : paths)
    {
        const InputPath converted = backend::protocol::request::from_model(path);
        auto written = base::json::write_compact(converted);
        ASSERT_TRUE(written.ok());
        SCOPED_TRACE(*written);
        auto back = deserialize_input_path(*base::json::parse_value(*written));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(*back == converted);
        // to_model returns an optional, and an empty one equals no path, so this also fails if a
        // name no longer fits.
        EXPECT_EQ(backend::protocol::request::to_model(*back), path);
    }
    const auto output = model::OutputId::checked("output");
    using ModelSource = corvane::document::clip::mixer::ChannelSource;
    const ModelSource sources[] = {{ModelSource::CoreOutput{output}},
                                   {ModelSource::InstanceOutput{instance, output}}};
    for (const ModelSource& source : sources)
    {
        const ChannelSource converted = backend::protocol::request::from_model(source);
        auto written = base::json::write_compact(converted);
        ASSERT_TRUE(written.ok());
        SCOPED_TRACE(*written);
        auto back = deserialize_channel_source(*base::json::parse_value(*written));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(*back == converted);
        EXPECT_EQ(backend::protocol::request::to_model(*back), source);
    }
}

} // namespace protocol_request_input_paths_test
