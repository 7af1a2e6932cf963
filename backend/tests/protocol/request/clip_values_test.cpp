/*
 * Pins how the request readers turn JSON values into clip entries, new clip arguments, modes,
 * colours and sample rates, down to the wording of their refusals. Generated shape cases go
 * through expect_union_cases, which pairs field samples with the values they must give.
 * Hand-written tables then cover tags, ranges and messages, either through error_of or in a loop
 * of their own. The last test writes values out and reads them back with the same readers. The
 * three file-level ids are built from the text constants above them, so the JSON input and the
 * expected values agree.
 */
#include "backend/src/protocol/request/clip_values.h"

#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/io.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace protocol_request_clip_values_test
{

using backend::protocol::request::ChoiceMode;
using backend::protocol::request::ClipColor;
using backend::protocol::request::deserialize_choice_mode;
using backend::protocol::request::deserialize_clip_color;
using backend::protocol::request::deserialize_clip_tree_entries;
using backend::protocol::request::deserialize_load_mode;
using backend::protocol::request::deserialize_loop_mode;
using backend::protocol::request::deserialize_new_clip_args;
using backend::protocol::request::deserialize_sample_rate;
using backend::protocol::request::SampleRate;
using backend_test::as_written;
using backend_test::VariantSample;
using base::json::Value;
using corvane::document::clip::NewClipArgs;
using corvane::document::clip::core::audio::LoadMode;
using corvane::document::clip::core::loop::LoopMode;
using corvane::document::tree::ClipTreeEntry;
namespace wire = backend::protocol::request::wire;
namespace model = corvane::document;

// Parses the text into a typed id. EXPECT_TRUE is used because an ASSERT macro returns without a
// value, which a function with a result cannot do. A bad text records a failure and gives an id
// over a default Uuid, so the failed result is not dereferenced.
template <class Id> Id id_of(std::string_view text)
{
    auto uuid = base::json::parse_uuid(text);
    EXPECT_TRUE(uuid.ok()) << text;
    return Id{uuid.ok() ? *uuid : base::Uuid()};
}

// The last two groups are the low 64 bits, here 8000 and 000000000001. They must not be all zero,
// since the readers refuse such a UUID even when it parses.
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view folder_text = "f01db2c3-0000-4000-8000-000000000002";
constexpr std::string_view asset_text = "a55e7bc3-0000-4000-8000-000000000003";

// These are set during static initialization, before any test runs, from constexpr texts that are
// already in place by then.
const auto clip = id_of<model::ClipId>(clip_text);
const auto folder = id_of<model::FolderId>(folder_text);
const auto asset = id_of<model::AssetId>(asset_text);

// Turns the text into a JSON string without escaping anything, so it suits only text free of
// quotes, backslashes and control characters, as the UUID constants are.
std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// One entry read through the list reader, which hands each element's error up unchanged.
base::Result<ClipTreeEntry> read_one_entry(const Value& entry)
{
    // The list reader takes a whole sequence, so the entry is copied into an array of one. This
    // gives single entries the same form as the other readers, one Value in and one Result out,
    // which expect_union_cases and error_of rely on.
    auto list = deserialize_clip_tree_entries(Value(Value::Array{entry}));
    if (!list.ok())
        return base::fail(std::move(list).error());
    // Calling front() on an empty vector is undefined, so any size but one becomes an error that
    // names the size.
    if (list->size() != 1)
        return base::fail_message("the list of one element read as " + std::to_string(list->size()));
    return list->front();
}

// Samples and values run in parallel, in the variant order of the union: the fields in samples[i]
// must read as values[i]. Adding a variant to a union means adding an entry at the same position
// in both.
template <class T, class Read>
void expect_union_cases(const backend_test::UnionShape& shape, std::span<const VariantSample> samples,
                        const std::vector<T>& values, Read read)
{
    // Five unions pass through here from a single test, so the trace tells which of them a failure
    // belongs to.
    SCOPED_TRACE(shape.type_name);
    // The span only views the vector. A temporary passed by the caller lives until the end of the
    // full call expression, which covers this use.
    backend_test::expect_shape_cases(backend_test::union_cases(shape, samples), read,
                                     std::span<const T>(values));
}

TEST(ClipValueUnions, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    using backend_test::union_shape;
    // Each sample gives its fields as a name and a piece of JSON text, which is why the ids are
    // quoted, followed by the phrase an error uses for the variant's expected shape.
    const VariantSample entries[] = {
        {{{"id", quoted(clip_text)}}, "struct variant ClipTreeEntry::Clip with 1 element"},
        {{{"id", quoted(folder_text)}}, "struct variant ClipTreeEntry::Folder with 1 element"},
    };
    expect_union_cases(union_shape<wire::ClipTreeEntry>(), entries,
                       std::vector{ClipTreeEntry::clip(clip), ClipTreeEntry::folder(folder)}, read_one_entry);

    // Only the audio variant reads a field. The six empty samples keep the positions of the other
    // variants, so none may be dropped even though they look alike.
    const VariantSample kinds[] = {
        {{{"asset_id", quoted(asset_text)}}, "struct variant NewClipArgs::Audio with 1 element"},
        {},
        {},
        {},
        {},
        {},
        {},
    };
    // The order matches the tag list audio, sequence, choice, loop, stack, notes, timeline. It
    // also matters for numeric tags, which count from zero in that order.
    expect_union_cases(union_shape<wire::NewClipArgs>(), kinds,
                       std::vector<NewClipArgs>{{NewClipArgs::Audio{asset}},
                                                {NewClipArgs::Sequence{}},
                                                {NewClipArgs::Choice{}},
                                                {NewClipArgs::Loop{}},
                                                {NewClipArgs::Stack{}},
                                                {NewClipArgs::Notes{}},
                                                {NewClipArgs::Timeline{}}},
                       deserialize_new_clip_args);

    // Both enumerations have two variants without fields, so one pair of empty samples serves them
    // both.
    const VariantSample units[] = {{}, {}};
    expect_union_cases(union_shape<wire::LoopMode>(), units, std::vector{LoopMode::forever, LoopMode::count},
                       deserialize_loop_mode);
    expect_union_cases(union_shape<wire::ChoiceMode>(), units,
                       std::vector{ChoiceMode::selection, ChoiceMode::random}, deserialize_choice_mode);

    // The number is JSON text without quotes here, and it must match the 250 in the expected
    // Stream value below.
    const VariantSample loads[] = {
        {}, {{{"prefetch_ms", "250"}}, "struct variant LoadMode::Stream with 1 element"}};
    expect_union_cases(union_shape<wire::LoadMode>(), loads,
                       std::vector<LoadMode>{{LoadMode::InMemory{}}, {LoadMode::Stream{250}}},
                       deserialize_load_mode);
}

// Reduces a read to one string, the error message or the word ok, so a table can hold accepted and
// refused input side by side. The message is touched only when the read failed.
template <class Read> std::string error_of(Read read, std::string_view text)
{
    auto result = read(as_written(text));
    return result.ok() ? "ok" : result.error().message;
}

// Checks which name a message uses: the type's name for a wrong JSON type, the listed tags for an
// unknown variant, and the tag's key when it is absent. Tags are case-sensitive, so `Clip` is
// refused where `clip` is expected.
TEST(ClipValueUnions, NameTheirTypesAndVariantsInErrors)
{
    // The tag key is `kind` for new clip arguments and `type` for the others, so {"type":"notes"}
    // counts as having no tag. In [1,250,1] the leading 1 selects the stream variant by index, and
    // the length in the message counts the elements after it, 250 and 1, hence 2. An empty array
    // has no tag element and gives the missing field message.
    const std::pair<std::string, std::string> cases[] = {
        {error_of(read_one_entry, "5"),
         "invalid type: integer `5`, expected internally tagged enum ClipTreeEntry"},
        {error_of(read_one_entry, R"({"type":"Clip"})"),
         "unknown variant `Clip`, expected `clip` or `folder`"},
        {error_of(deserialize_new_clip_args, R"("notes")"),
         R"(invalid type: string "notes", expected internally tagged enum NewClipArgs)"},
        {error_of(deserialize_new_clip_args, R"({"type":"notes"})"), "missing field `kind`"},
        {error_of(deserialize_new_clip_args, R"({"kind":"midi"})"),
         "unknown variant `midi`, expected one of `audio`, `sequence`, `choice`, `loop`, `stack`, `notes`, "
         "`timeline`"},
        {error_of(deserialize_loop_mode, "null"),
         "invalid type: null, expected internally tagged enum LoopMode"},
        {error_of(deserialize_loop_mode, R"({"type":"Count"})"),
         "unknown variant `Count`, expected `forever` or `count`"},
        {error_of(deserialize_load_mode, "[1,250,1]"), "invalid length 2, expected 1 element in sequence"},
        {error_of(deserialize_load_mode, "true"),
         "invalid type: boolean `true`, expected internally tagged enum LoadMode"},
        {error_of(deserialize_load_mode, R"({"type":"streamed"})"),
         "unknown variant `streamed`, expected `in_memory` or `stream`"},
        {error_of(deserialize_choice_mode, "[]"), "missing field `type`"},
        {error_of(deserialize_choice_mode, R"("random")"),
         R"(invalid type: string "random", expected internally tagged enum ChoiceMode)"},
        {error_of(deserialize_choice_mode, R"({"type":"Random"})"),
         "unknown variant `Random`, expected `selection` or `random`"},
    };
    // The reads already ran while the table was built, so a failure shows the received and
    // expected texts but not the input.
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// A key is judged only if the chosen variant reads it: an asset_id of 7 is ignored for notes,
// while null is refused for audio.
TEST(ClipValueUnions, PassFieldErrorsUpAndIgnoreKeysOfOtherVariants)
{
    // The prefetch limit is that of a u32: 4294967295 is read and 4294967296 is refused as a bad
    // value. A float such as 250.0 is refused by type, although it is whole. The two UUID refusals
    // end in -0000-000000000000, which makes the low 64 bits zero. For the truncated UUID only the
    // first 21 characters are compared, the length of the prefix up to and including its last
    // space, so the detail after it is left open.
    const std::pair<std::string, std::string> cases[] = {
        // A mode's count is not part of it; an in-memory load has no prefetch; a notes clip no asset.
        {error_of(deserialize_loop_mode, R"({"type":"count","count":4})"), "ok"},
        {error_of(deserialize_load_mode, R"({"type":"in_memory","prefetch_ms":250})"), "ok"},
        {error_of(deserialize_new_clip_args, R"({"kind":"notes","asset_id":7})"), "ok"},
        {error_of(deserialize_load_mode, R"({"type":"stream","prefetch_ms":0})"), "ok"},
        {error_of(deserialize_load_mode, R"({"type":"stream","prefetch_ms":4294967295})"), "ok"},
        {error_of(deserialize_load_mode, R"({"type":"stream","prefetch_ms":4294967296})"),
         "invalid value: integer `4294967296`, expected u32"},
        {error_of(deserialize_load_mode, R"({"type":"stream","prefetch_ms":-1})"),
         "invalid value: integer `-1`, expected u32"},
        {error_of(deserialize_load_mode, R"(["stream",250.0])"),
         "invalid type: floating point `250.0`, expected u32"},
        {error_of(deserialize_load_mode, R"(["stream","250"])"),
         R"(invalid type: string "250", expected u32)"},
        {error_of(deserialize_new_clip_args, R"({"kind":"audio","asset_id":null})"),
         "invalid type: null, expected a formatted UUID string"},
        {error_of(deserialize_new_clip_args, R"(["audio","a55e7bc3-0000-4000-0000-000000000000"])"),
         R"(invalid value: string "a55e7bc3-0000-4000-0000-000000000000", expected a UUID whose low 64 bits )"
         "are not all zero"},
        {error_of(read_one_entry, R"({"type":"folder","id":"f01db2c3-0000-4000-0000-000000000000"})"),
         R"(invalid value: string "f01db2c3-0000-4000-0000-000000000000", expected a UUID whose low 64 bits )"
         "are not all zero"},
        {error_of(read_one_entry, R"(["clip","c1a1b2c3"])").substr(0, 21), "UUID parsing failed: "},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// NewClipArgs has members that the request reader does not fill. Input that names them must still
// be accepted, and the members must keep their constructed values.
TEST(NewClipArgsReading, LeavesThePlannersMembersAsConstructed)
{
    // The input asks for a random mode, yet the check below expects the mode not to be random,
    // which shows the key was passed over.
    auto choice = deserialize_new_clip_args(as_written(R"({"kind":"choice","mode":{"type":"random"}})"));
    ASSERT_TRUE(choice.ok()) << choice.error().message;
    const auto* read_choice = std::get_if<NewClipArgs::Choice>(&choice->value);
    // get_if gives null when another alternative is held, so the test has to stop here before the
    // pointer is used. The pointer refers into the result above, which must outlive it.
    ASSERT_NE(read_choice, nullptr);
    EXPECT_FALSE(read_choice->mode.is_random());

    // Tag 6 is the zero-based index of timeline. The lane id in the input is a well-formed UUID,
    // so a nil first_lane shows that it was not read.
    auto timeline = deserialize_new_clip_args(
        as_written(R"({"kind":6,"first_lane":"c1a1b2c3-0000-4000-8000-000000000001"})"));
    ASSERT_TRUE(timeline.ok()) << timeline.error().message;
    const auto* read_timeline = std::get_if<NewClipArgs::Timeline>(&timeline->value);
    ASSERT_NE(read_timeline, nullptr);
    EXPECT_TRUE(read_timeline->first_lane.uuid.is_nil());
}

TEST(ClipTreeEntriesReading, KeepsOrderAndRepeatsAndFailsWholeOnTheFirstBadElement)
{
    // These are complete JSON strings with their quotes, spliced between raw literals. In
    // R"(["clip",)" the closing parenthesis ends the literal and is not part of the JSON.
    const std::string c = quoted(clip_text);
    const std::string f = quoted(folder_text);
    struct Case
    {
        std::string input;
        std::vector<ClipTreeEntry> entries;
        // An empty text means the read must succeed and give the entries; otherwise the entries
        // are not looked at.
        std::string error;
    };
    // The third case mixes a named tag, the index 0, and an object whose tag comes after its id,
    // and it repeats one clip three times. In the later case with three elements the second lacks
    // its id and the third is 5. The missing id is the error expected, so reading stops at the
    // first bad element and the valid clip before it is not returned.
    const Case cases[] = {
        {"[]", {}, ""},
        {R"([{"type":"folder","id":)" + f + R"(},["clip",)" + c + "]]",
         {ClipTreeEntry::folder(folder), ClipTreeEntry::clip(clip)},
         ""},
        {R"([["clip",)" + c + R"(],[0,)" + c + R"(],{"id":)" + f + R"(,"type":1},["clip",)" + c + "]]",
         {ClipTreeEntry::clip(clip), ClipTreeEntry::clip(clip), ClipTreeEntry::folder(folder),
          ClipTreeEntry::clip(clip)},
         ""},
        {R"({"type":"clip","id":)" + c + "}", {}, "invalid type: map, expected a sequence"},
        {"null", {}, "invalid type: null, expected a sequence"},
        {R"("clip")", {}, R"(invalid type: string "clip", expected a sequence)"},
        {R"([{"type":"folder","id":)" + f + R"(},"clip"])",
         {},
         R"(invalid type: string "clip", expected internally tagged enum ClipTreeEntry)"},
        {R"([["clip",)" + c + R"(],{"type":"clip"},5])", {}, "missing field `id`"},
        {R"([["folder"],5])",
         {},
         "invalid length 0, expected struct variant ClipTreeEntry::Folder with 1 element"},
    };
    for (const Case& entry_case : cases)
    {
        SCOPED_TRACE(entry_case.input);
        auto read = deserialize_clip_tree_entries(as_written(entry_case.input));
        if (!entry_case.error.empty())
        {
            // The error may be read only from a failed result. This assertion ends the whole test,
            // so cases after a wrongly accepted input do not run.
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message, entry_case.error);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, entry_case.entries);
    }
}

// The generated cases cover the forms of the record with the sample 7, and the table below covers
// the range and the wrong types.
TEST(ClipColorReading, ReadsAnyU8InEitherForm)
{
    const VariantSample sample = {{{"palette_index", "7"}}, "struct ClipColor with 1 element"};
    const std::vector<ClipColor> values = {{7}};
    backend_test::expect_shape_cases(
        backend_test::record_cases(backend_test::fields_of<ClipColor>(), sample, {}, 0),
        deserialize_clip_color, std::span<const ClipColor>(values));

    // An integer outside 0 to 255 is a bad value, while 3.0 is a bad type. In [[7]] the outer
    // array is the record and the inner one stands where the index belongs, so the complaint is
    // about a u8. A bare 7 is not taken as a record with one field.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"palette_index":0})", "ok 0"},
        {R"({"palette_index":255})", "ok 255"},
        {"[255]", "ok 255"},
        {R"({"palette_index":256})", "invalid value: integer `256`, expected u8"},
        {R"({"palette_index":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"palette_index":3.0})", "invalid type: floating point `3.0`, expected u8"},
        {R"({"palette_index":"3"})", R"(invalid type: string "3", expected u8)"},
        {R"({"palette_index":null})", "invalid type: null, expected u8"},
        {R"({"palette_index":true})", "invalid type: boolean `true`, expected u8"},
        {"[[7]]", "invalid type: sequence, expected u8"},
        {"7", "invalid type: integer `7`, expected struct ClipColor"},
        {R"("7")", R"(invalid type: string "7", expected struct ClipColor)"},
        {"null", "invalid type: null, expected struct ClipColor"},
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE(input);
        auto read = deserialize_clip_color(as_written(input));
        // Success is written as ok and the decimal index, so one string comparison checks both
        // that the read succeeded and what it gave.
        EXPECT_EQ(read.ok() ? "ok " + std::to_string(read->palette_index) : read.error().message, expected);
    }
}

// A rate is a name, not a number: "48000" is read and 48000 is refused. A map with a single key is
// accepted as well, if its value is null or an empty map.
TEST(SampleRateReading, ReadsTheFourNamesAsPlainStringsAndNoNumber)
{
    // Shared by the four refusals of an unknown name. Names are matched exactly, so a leading
    // space or a trailing .0 makes an unknown one.
    const std::string unknown_tail = ", expected one of `44100`, `48000`, `88200`, `96000`";
    const std::pair<const char*, std::string> cases[] = {
        {R"("44100")", "ok 44100"},
        {R"("48000")", "ok 48000"},
        {R"("88200")", "ok 88200"},
        {R"("96000")", "ok 96000"},
        {R"({"96000":null})", "ok 96000"},
        {R"({"44100":{}})", "ok 44100"},
        {"48000", "invalid type: integer `48000`, expected string or map"},
        {"48000.0", "invalid type: floating point `48000.0`, expected string or map"},
        {"0", "invalid type: integer `0`, expected string or map"},
        {"-1", "invalid type: integer `-1`, expected string or map"},
        {"null", "invalid type: null, expected string or map"},
        {"true", "invalid type: boolean `true`, expected string or map"},
        {R"(["48000"])", "invalid type: sequence, expected string or map"},
        {R"("22050")", "unknown variant `22050`" + unknown_tail},
        {R"(" 48000")", "unknown variant ` 48000`" + unknown_tail},
        {R"("48000.0")", "unknown variant `48000.0`" + unknown_tail},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"44100":null,"48000":null})", "invalid value: map, expected map with a single key"},
        {R"({"48000":48000})", "invalid type: integer `48000`, expected unit"},
        // The name is judged before the entry's value.
        {R"({"22050":1})", "unknown variant `22050`" + unknown_tail},
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE(input);
        auto read = deserialize_sample_rate(as_written(input));
        // hertz turns the enumerator back into a number, so the table also checks that each name
        // selects its own rate.
        EXPECT_EQ(read.ok() ? "ok " + std::to_string(backend::protocol::request::hertz(*read))
                            : read.error().message,
                  expected);
    }
}

// Writes `value`, expects `text` exactly (tag first), and reads the text back as a parsed request holds it.
template <class T, class Read> void expect_round_trip(const T& value, const std::string& text, Read read)
{
    SCOPED_TRACE(text);
    // ASSERT macros work here because the function returns void. They leave only this helper, and
    // the calling test goes on to its next value.
    auto written = base::json::write_compact(value);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(*written, text);
    // The text just written is parsed, not the expected one. As the comparison above does not stop
    // the helper, a difference in text still lets the reading back be checked.
    auto tree = base::json::parse_value(*written);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    auto back = read(*tree);
    ASSERT_TRUE(back.ok()) << back.error().message;
    // A failure says only that the values differ, without showing them; the trace with the
    // expected text tells which value it was.
    EXPECT_TRUE(*back == value);
}

TEST(ClipValueCodecs, WriteWhatTheyRead)
{
    expect_round_trip(ClipColor{200}, R"({"palette_index":200})", deserialize_clip_color);
    expect_round_trip(std::vector{ClipTreeEntry::clip(clip), ClipTreeEntry::folder(folder)},
                      R"([{"type":"clip","id":)" + quoted(clip_text) + R"(},{"type":"folder","id":)" +
                          quoted(folder_text) + "}]",
                      deserialize_clip_tree_entries);
    expect_round_trip(NewClipArgs{NewClipArgs::Audio{asset}},
                      R"({"kind":"audio","asset_id":)" + quoted(asset_text) + "}", deserialize_new_clip_args);
    // The audio variant is checked apart because it writes an asset_id. These six must write their
    // tag alone, so the choice's mode and the timeline's first_lane may not appear in the text.
    // They are default-constructed, as the reader leaves those two members.
    const std::pair<NewClipArgs, const char*> units[] = {
        {{NewClipArgs::Sequence{}}, "sequence"}, {{NewClipArgs::Choice{}}, "choice"},
        {{NewClipArgs::Loop{}}, "loop"},         {{NewClipArgs::Stack{}}, "stack"},
        {{NewClipArgs::Notes{}}, "notes"},       {{NewClipArgs::Timeline{}}, "timeline"},
    };
    for (const auto& [args, kind] : units)
        expect_round_trip(args, std::string(R"({"kind":")") + kind + "\"}", deserialize_new_clip_args);
    expect_round_trip(LoopMode::forever, R"({"type":"forever"})", deserialize_loop_mode);
    expect_round_trip(LoopMode::count, R"({"type":"count"})", deserialize_loop_mode);
    expect_round_trip(LoadMode{LoadMode::InMemory{}}, R"({"type":"in_memory"})", deserialize_load_mode);
    expect_round_trip(LoadMode{LoadMode::Stream{250}}, R"({"type":"stream","prefetch_ms":250})",
                      deserialize_load_mode);
    expect_round_trip(ChoiceMode::selection, R"({"type":"selection"})", deserialize_choice_mode);
    expect_round_trip(ChoiceMode::random, R"({"type":"random"})", deserialize_choice_mode);
    // A rate is written as a bare string, not as the single-key map that the reader also takes.
    // The lowest and highest names stand for the four.
    expect_round_trip(SampleRate::hz_44100, R"("44100")", deserialize_sample_rate);
    expect_round_trip(SampleRate::hz_96000, R"("96000")", deserialize_sample_rate);
}

} // namespace protocol_request_clip_values_test
