/*
 * Pins how C++ records are read from and written to JSON, down to the exact error texts. Constexpr
 * `json_record` and `json_union` functions describe the test types, and the tests then read them
 * with `read_text`, or with `parse_value` followed by `read_tree`, and compare the values or the
 * messages. The text route reports a line and column, and the two routes differ on repeated keys
 * and overlong arrays, so several tests run both. Later parts cover nested variants, paths, fields
 * that may be left out in different ways, and a codec named for a single field.
 */
#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace json_record_test
{

using base::json::Flavour;

struct Point
{
    std::uint32_t x = 0;
    // In object form a missing key and an explicit null both read as no value. In array form its
    // place must still be filled, so `[1,[0.5]]` is refused: the inner array is taken for the
    // label.
    std::optional<std::string> label;
    std::vector<float> gains;

    friend bool operator==(const Point&, const Point&) = default;
};

// Stands in the namespace of `Point`, where argument-dependent lookup on
// `std::type_identity<Point>` finds it.
constexpr auto json_record(std::type_identity<Point>)
{
    using base::json::field;
    // The order of the fields here is the order of the array form, so `[1,"a",[0.5]]` fills x,
    // label and gains; swapping two would change what stored arrays mean. The first argument is
    // the name shown in errors, which need not match the C++ type.
    return base::json::record<Point>("PointV1", field<&Point::x>("x"), field<&Point::label>("label"),
                                     field<&Point::gains>("gains"));
}

struct Case
{
    const char* name;
    const char* input;
    // A repeated key is reported at its closing quote, column 10 of `{"x":1,"x":2`. A missing one
    // is noticed at the closing brace, column 13 of `{"label":"a"}`, and of several missing fields
    // the first declared is named: x, not gains.
    const char* expected; // "ok" or the error text
};

std::string outcome(const base::Result<Point>& point)
{
    return point.ok() ? "ok" : point.error().message;
}

// A record read from text: object form in any order, array form, and every refusal with its place.
const Case text_cases[] = {
    {"ObjectInOrder", R"({"x":1,"label":"a","gains":[0.5]})", "ok"},
    {"ObjectAnyOrder", R"({"gains":[0.5],"label":"a","x":1})", "ok"},
    {"ArrayForm", R"([1,"a",[0.5]])", "ok"},
    {"UnknownKeySkipped", R"({"x":1,"more":{"deep":[1,{"a":null}]},"label":"a","gains":[0.5]})", "ok"},
    {"ArrayTooShort", R"([1,"a"])",
     "invalid length 2, expected struct PointV1 with 3 elements at line 1 column 7"},
    {"ArrayEmpty", R"([])", "invalid length 0, expected struct PointV1 with 3 elements at line 1 column 2"},
    {"ArrayTooLong", R"([1,"a",[0.5],4])", "trailing characters at line 1 column 14"},
    {"ArrayTrailingComma", R"([1,"a",[0.5],])", "trailing comma at line 1 column 14"},
    {"ArrayOptionalLeftOut", R"([1,[0.5]])", "invalid type: sequence, expected a string at line 1 column 3"},
    {"DuplicateKey", R"({"x":1,"x":2,"gains":[]})", "duplicate field `x` at line 1 column 10"},
    {"DuplicateOptionalKey", R"({"label":null,"x":1,"label":"b","gains":[]})",
     "duplicate field `label` at line 1 column 27"},
    {"TwoMissingKeys", R"({"label":"a"})", "missing field `x` at line 1 column 13"},
    {"OneMissingKey", R"({"x":1})", "missing field `gains` at line 1 column 7"},
    {"UnknownKeyMalformed", R"({"x":1,"zzz":[1,}, "gains":[]})", "expected value at line 1 column 17"},
    {"RequiredNull", R"({"x":null,"gains":[]})", "invalid type: null, expected u32 at line 1 column 9"},
    {"FieldFault", R"({"x":1,"gains":[],"label":5})",
     "invalid type: integer `5`, expected a string at line 1 column 27"},
    {"OtherNode", R"("p")", "invalid type: string \"p\", expected struct PointV1 at line 1 column 3"},
    {"MultiLine", "{\n  \"x\": 1,\n  \"gains\": {}\n}",
     "invalid type: map, expected a sequence at line 3 column 11"},
};

class RecordText : public testing::TestWithParam<Case>
{
};

TEST_P(RecordText, ReadsOrRefusesExactly)
{
    EXPECT_EQ(outcome(base::json::read_text<Point>(GetParam().input)), GetParam().expected);
}

// Row names become part of the test names, so gtest needs them unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, RecordText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordText, ObjectAndArrayFormsGiveTheSameRecord)
{
    // 0.25 and -1 have exact float values, so the comparison needs no tolerance; -1 also shows
    // that an integer is accepted for a float.
    Point expected{7, std::nullopt, {0.25f, -1.0f}};
    EXPECT_EQ(*base::json::read_text<Point>(R"({"gains":[0.25,-1],"x":7})"), expected);
    EXPECT_EQ(*base::json::read_text<Point>(R"({"label":null,"gains":[0.25,-1],"x":7})"), expected);
    EXPECT_EQ(*base::json::read_text<Point>(R"([7,null,[0.25,-1]])"), expected);
}

// A record that refuses members it lacks, as the per-user files are read.
struct Strict
{
    std::uint32_t x = 0;
    std::optional<std::string> label;

    friend bool operator==(const Strict&, const Strict&) = default;
};

constexpr auto json_record(std::type_identity<Strict>)
{
    using base::json::field;
    // Without this wrapper an unknown key is skipped, as the `UnknownKeySkipped` row shows for
    // `Point`. The array form has no keys and reads as before.
    return base::json::deny_unknown_fields(
        base::json::record<Strict>("Strict", field<&Strict::x>("x"), field<&Strict::label>("label")));
}

TEST(RecordText, ARecordThatDeniesUnknownMembersNamesTheMemberAndTheExpectedOnes)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"x":1,"label":"a"})", "ok"},
        {R"({"x":1,"more":2})", "unknown field `more`, expected `x` or `label` at line 1 column 13"},
        // Refused where it stands, before a missing required member is noticed.
        {R"({"more":null})", "unknown field `more`, expected `x` or `label` at line 1 column 7"},
        {"[1,null]", "ok"},
    };
    for (const auto& [input, expected] : cases)
    {
        auto read = base::json::read_text<Strict>(input);
        EXPECT_EQ(read.ok() ? "ok" : read.error().message, expected) << input;
    }
    EXPECT_EQ(*base::json::read_text<Strict>(R"({"label":"a","x":3})"), (Strict{3, "a"}));
    // The tree route must refuse unknown members too, with the same wording but no place after it.
    auto tree = base::json::parse_value(R"({"x":1,"y":2})");
    ASSERT_TRUE(tree);
    auto from_tree = base::json::read_tree<Strict>(*tree, Flavour::document);
    ASSERT_FALSE(from_tree);
    EXPECT_EQ(from_tree.error().message, "unknown field `y`, expected `x` or `label`");
}

struct TreeCase
{
    const char* name;
    // Changes the wording for an array that is too long: four elements give "fewer elements in
    // array" under `document` but "3 elements in sequence" under `buffered`.
    Flavour flavour;
    const char* input;
    const char* expected;
};

// The same record read from a parsed tree: members come in key order, repeats are already resolved, and
// the errors carry no place.
const TreeCase tree_cases[] = {
    {"RepeatedKeyKeepsLast", Flavour::document, R"({"x":"bad","x":2,"gains":[]})", "ok"},
    {"KeyOrderDecidesFirstFault", Flavour::document, R"({"x":"bad","gains":5})",
     "invalid type: integer `5`, expected a sequence"},
    {"ArrayTooShort", Flavour::document, R"([1,null])",
     "invalid length 2, expected struct PointV1 with 3 elements"},
    {"DocumentArrayTooLong", Flavour::document, R"([1,null,[],4])",
     "invalid length 4, expected fewer elements in array"},
    {"RequestArrayTooLong", Flavour::buffered, R"([1,null,[],4])",
     "invalid length 4, expected 3 elements in sequence"},
    {"TwoMissingKeys", Flavour::direct, R"({"label":"a"})", "missing field `x`"},
    {"OtherNode", Flavour::direct, R"(true)", "invalid type: boolean `true`, expected struct PointV1"},
};

TEST(RecordTree, ReadsOrRefusesExactly)
{
    for (const TreeCase& c : tree_cases)
    {
        SCOPED_TRACE(c.name);
        // Parsing must succeed in each row, because the faults belong to the record read after it.
        // Repeats are settled here: `"x":"bad","x":2` leaves x as 2, so the bad string never
        // reaches the record. In `{"x":"bad","gains":5}` the fault in gains is reported first,
        // since gains sorts before x.
        auto tree = base::json::parse_value(c.input);
        ASSERT_TRUE(tree.ok());
        EXPECT_EQ(outcome(base::json::read_tree<Point>(*tree, c.flavour)), c.expected);
    }
}

// A tree of entries nested to any depth, as the clip tree holds them.
struct Entry;
struct ClipEntry
{
    base::Uuid id;
};
struct Folder
{
    std::string name;
    // `Entry` is still incomplete here. `std::vector` allows that as long as the type is completed
    // before the vector's members are used.
    std::vector<Entry> entries;
};
// A struct derived from the variant can be forward declared, which an alias cannot, and that
// closes the loop from `Entry` to `Folder` and back.
struct Entry : std::variant<ClipEntry, Folder>
{
    using variant::variant;
};
constexpr auto json_record(std::type_identity<ClipEntry>)
{
    return base::json::record<ClipEntry>("ClipEntryV2", base::json::field<&ClipEntry::id>("id"));
}
constexpr auto json_record(std::type_identity<Folder>)
{
    using base::json::field;
    return base::json::record<Folder>("FolderV7", field<&Folder::name>("name"),
                                      field<&Folder::entries>("entries"));
}
constexpr auto json_union(std::type_identity<Entry>)
{
    using base::json::variant;
    // The numbers are positions in the base variant, so 0 pairs "clip" with `ClipEntry` and 1
    // pairs "folder" with `Folder`. Reordering the variant's alternatives means changing them here
    // as well. The tag is the single key around the record, as in `{"clip":{...}}`.
    return base::json::external_union<Entry>("TreeEntryV7", variant<0>("clip"), variant<1>("folder"));
}

std::string nested_folders(int depth)
{
    std::string text;
    // Each pass adds 33 characters and leaves three brackets open, an object, the record and its
    // list; the second loop closes them. The test below computes its error column from that 33, so
    // the two must change together.
    for (int i = 0; i < depth; ++i)
        text += R"({"folder":{"name":"f","entries":[)";
    for (int i = 0; i < depth; ++i)
        text += "]}}";
    return text;
}

TEST(RecursiveRecord, ReadsNestedEntriesAndStopsAtTheNestingLimit)
{
    auto tree = base::json::read_text<Entry>(
        R"({"folder":{"name":"a","entries":[{"clip":{"id":"67e5504410b1426f9247bb680e5fe0c8"}},)"
        R"({"folder":["b",[]]}]}})");
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    const auto& entries = std::get<Folder>(*tree).entries;
    ASSERT_EQ(entries.size(), 2u);
    // The id was given as 32 bare digits and prints in hyphenated form. The second entry checks
    // that a folder in array form, `["b",[]]`, may stand inside one in object form.
    EXPECT_EQ(std::get<ClipEntry>(entries[0]).id.to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_EQ(std::get<Folder>(entries[1]).name, "b");

    // Each folder opens three brackets; 42 folders nest 126 deep, 43 pass the limit.
    EXPECT_TRUE(base::json::read_text<Entry>(nested_folders(42)).ok());
    auto too_deep = base::json::read_text<Entry>(nested_folders(43));
    ASSERT_FALSE(too_deep.ok());
    // 42 folders take 42 * 33 = 1386 characters and 126 levels. The 43rd folder's outer brace is
    // level 127; its record's brace, 11 characters in, would be level 128 and is refused at column
    // 1397.
    EXPECT_EQ(too_deep.error().message,
              "recursion limit exceeded at line 1 column " + std::to_string(42 * 33 + 11));
}

TEST(PathField, ReadsAnyStringAndWritesOnlyUtf8)
{
    auto path = base::json::read_text<std::filesystem::path>(R"("../a b/\u00e9.wav")");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path->native(), "../a b/\xc3\xa9.wav");
    auto number = base::json::read_text<std::filesystem::path>("3");
    EXPECT_EQ(number.error().message, "invalid type: integer `3`, expected path string at line 1 column 1");

    EXPECT_EQ(*base::json::write_compact(std::filesystem::path("a/\xc3\xa9\"")), "\"a/\xc3\xa9\\\"\"");
    // The byte 0xFF cannot occur in UTF-8, and JSON text has no way to carry it, so writing fails
    // with an error. Writing a path can therefore fail, and its result has to be checked before
    // use.
    auto broken = base::json::write_compact(std::filesystem::path("a\xff"));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().message, "path contains invalid UTF-8 characters");
}

// A table's entries take the record untyped, so only the table's type keeps a record from being read or
// written through another record's table.
template <class R, class T>
concept ReadableBy = requires(base::json::Source& source, R& record)
{
    // A requires-expression only asks whether the call compiles; nothing is run. `R` is the record
    // passed and `T` the one whose table is used, so a mismatch must make the concept false.
    base::json::read_record(source, record, base::json::record_table<T>, base::json::Subject{});
};
template <class R, class T>
concept WritableBy = requires(base::json::Writer& writer, const R& record)
{
    base::json::write_record_members(writer, record, base::json::record_table<T>);
};
// The positive assertion gives the negative one its meaning: if the call stopped compiling for
// some unrelated reason, such as a changed signature, the refusals below would still hold, but
// this line would fail.
static_assert(ReadableBy<Point, Point> && WritableBy<Point, Point>);
static_assert(!ReadableBy<Point, Folder> && !WritableBy<Point, Folder>);

// An older stored step: `level` reads 7 when absent (null is still refused), and the array form may stop
// after `name` or after `level`.
struct OldStep
{
    std::uint32_t id = 0;
    std::optional<std::string> name;
    // The 0 here is not the value for an absent key: the table supplies 7, so `{"id":1}` gives 7
    // while `{"level":0,"id":1}` gives 0.
    std::uint32_t level = 0;
    std::optional<std::string> label;

    friend bool operator==(const OldStep&, const OldStep&) = default;
};

constexpr auto json_record(std::type_identity<OldStep>)
{
    using base::json::field;
    using base::json::omissible;
    // The last two fields are omissible, so an array of two, three or four elements is accepted.
    // `[1]` is refused even though `name` is optional, because `name` is not marked omissible.
    return base::json::record<OldStep>("StepV5", field<&OldStep::id>("id"), field<&OldStep::name>("name"),
                                       omissible(base::json::defaulted_field<&OldStep::level, 7u>("level")),
                                       omissible(field<&OldStep::label>("label")));
}

// An omissible field followed by one that is not: the array may not stop before either.
struct Misdeclared
{
    std::optional<std::string> a;
    std::optional<std::string> b;
};

constexpr auto json_record(std::type_identity<Misdeclared>)
{
    using base::json::field;
    // Being omissible helps only when the fields after it are omissible too. Here b is not, so
    // `[]` is refused with length 0 while `[null,null]` reads.
    return base::json::record<Misdeclared>("Misdeclared", base::json::omissible(field<&Misdeclared::a>("a")),
                                           field<&Misdeclared::b>("b"));
}

TEST(DefaultedAndOmissibleFields, ReadTheirAbsentValuesAndStillRefuseNull)
{
    struct StepCase
    {
        const char* input;
        const char* expected; // "ok" or the error
        // Compared only when the row expects "ok"; refused rows leave it empty.
        OldStep value;
    };
    const StepCase cases[] = {
        {R"({"id":1})", "ok", {1, std::nullopt, 7, std::nullopt}},
        {R"({"level":0,"id":1,"label":"x"})", "ok", {1, std::nullopt, 0, "x"}},
        {R"({"id":1,"level":null})", "invalid type: null, expected u32 at line 1 column 20", {}},
        {R"({"level":2})", "missing field `id` at line 1 column 11", {}},
        {R"([1,"n"])", "ok", {1, "n", 7, std::nullopt}},
        {R"([1,null,3])", "ok", {1, std::nullopt, 3, std::nullopt}},
        {R"([1,null,3,"x"])", "ok", {1, std::nullopt, 3, "x"}},
        {R"([1])", "invalid length 1, expected struct StepV5 with 4 elements at line 1 column 3", {}},
        {R"([])", "invalid length 0, expected struct StepV5 with 4 elements at line 1 column 2", {}},
        {R"([1,null,null])", "invalid type: null, expected u32 at line 1 column 12", {}},
    };
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto text = base::json::read_text<OldStep>(c.input);
        ASSERT_EQ(text.ok() ? std::string("ok") : text.error().message, c.expected);
        if (text.ok())
        {
            EXPECT_EQ(*text, c.value);
        }
        // The parsed document reads alike, without places.
        auto tree = base::json::parse_value(c.input);
        ASSERT_TRUE(tree.ok());
        auto from_tree = base::json::read_tree<OldStep>(*tree, Flavour::document);
        if (text.ok())
        {
            ASSERT_TRUE(from_tree.ok()) << from_tree.error().message;
            EXPECT_EQ(*from_tree, c.value);
        }
        else
        {
            ASSERT_FALSE(from_tree.ok());
            EXPECT_EQ(from_tree.error().message,
                      text.error().message.substr(0, text.error().message.find(" at ")));
        }
    }
    // A repeated key: text refuses it, the parsed document keeps the later value.
    const std::string repeated = R"({"id":1,"level":3,"level":2})";
    // Column 25 is the closing quote of the second `"level"`. The text route stops there, whereas
    // the parsed tree has already dropped the 3 and yields 2.
    EXPECT_EQ(base::json::read_text<OldStep>(repeated).error().message,
              "duplicate field `level` at line 1 column 25");
    auto repeated_tree = base::json::parse_value(repeated);
    EXPECT_EQ(base::json::read_tree<OldStep>(*repeated_tree, Flavour::document)->level, 2u);
    EXPECT_EQ(base::json::read_text<OldStep>(R"([1,null,3,"x",5])").error().message,
              "trailing characters at line 1 column 15");
    auto long_tree = base::json::parse_value(R"([1,null,3,"x",5])");
    // The text route stops at the fifth element, column 15, without counting further; the tree
    // already knows its size and reports the whole length, 5.
    EXPECT_EQ(base::json::read_tree<OldStep>(*long_tree, Flavour::document).error().message,
              "invalid length 5, expected fewer elements in array");

    EXPECT_EQ(base::json::read_text<Misdeclared>("[]").error().message,
              "invalid length 0, expected struct Misdeclared with 2 elements at line 1 column 2");
    EXPECT_TRUE(base::json::read_text<Misdeclared>("[null,null]").ok());
}

// A command whose list either form may leave out; constructed non-empty, so that a kept value shows.
struct Trigger
{
    std::uint32_t clip = 0;
    std::vector<std::uint32_t> overrides{9};

    friend bool operator==(const Trigger&, const Trigger&) = default;
};

constexpr auto json_record(std::type_identity<Trigger>)
{
    using base::json::field;
    // When the field is left out the member is not touched, so it keeps what the constructor gave
    // it, here {9}, unlike `defaulted_field`, which sets a value named in the table. Null is not a
    // way to leave it out, because the member is a list and not an optional.
    return base::json::record<Trigger>("Trigger", field<&Trigger::clip>("clip"),
                                       base::json::omittable_field<&Trigger::overrides>("overrides"));
}

// The same field ahead of a required one: the array form may not end before it.
struct Led
{
    std::vector<std::uint32_t> overrides;
    std::uint32_t clip = 0;
};

constexpr auto json_record(std::type_identity<Led>)
{
    using base::json::field;
    return base::json::record<Led>("Led", base::json::omittable_field<&Led::overrides>("overrides"),
                                   field<&Led::clip>("clip"));
}

TEST(OmittableField, KeepsItsConstructedValueWhenLeftOutAndRefusesNull)
{
    struct TriggerCase
    {
        const char* input;
        const char* expected; // "ok" or the error
        // Checked only in "ok" rows. The row with `"overrides":[]` expects an empty list, which
        // proves that a list given in the input replaces the constructed 9 instead of being added
        // to it or ignored.
        Trigger value;
    };
    const TriggerCase cases[] = {
        {R"({"clip":1})", "ok", {1, {9}}},
        {R"({"overrides":[],"clip":1})", "ok", {1, {}}},
        {R"({"clip":1,"overrides":[2,3]})", "ok", {1, {2, 3}}},
        {R"([1])", "ok", {1, {9}}},
        {R"([1,[4]])", "ok", {1, {4}}},
        {R"({"clip":1,"overrides":null})", "invalid type: null, expected a sequence", {}},
        {R"([1,null])", "invalid type: null, expected a sequence", {}},
        {R"({"overrides":[]})", "missing field `clip`", {}},
        {R"([])", "invalid length 0, expected struct Trigger with 2 elements", {}},
        {R"([1,[],5])", "invalid length 3, expected 2 elements in sequence", {}},
    };
    for (const TriggerCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto tree = base::json::parse_value(c.input);
        ASSERT_TRUE(tree.ok());
        auto read = base::json::read_tree<Trigger>(*tree, Flavour::buffered);
        ASSERT_EQ(read.ok() ? std::string("ok") : read.error().message, c.expected);
        if (read.ok())
        {
            EXPECT_EQ(*read, c.value);
        }
    }
    // Text reads alike.
    EXPECT_EQ(*base::json::read_text<Trigger>(R"({"clip":1})"), (Trigger{1, {9}}));
    EXPECT_EQ(*base::json::read_text<Trigger>(R"([1])"), (Trigger{1, {9}}));

    auto led = base::json::parse_value("[]");
    // `overrides` may be left out, but `clip` behind it is required, so the empty array is too
    // short. The object form below finds `clip` by its key and has no such limit.
    EXPECT_EQ(base::json::read_tree<Led>(*led, Flavour::buffered).error().message,
              "invalid length 0, expected struct Led with 2 elements");
    auto led_object = base::json::parse_value(R"({"clip":4})");
    EXPECT_EQ(base::json::read_tree<Led>(*led_object, Flavour::buffered)->clip, 4u);
}

// An optional buffer size read through a named codec.
struct BufferSize
{
    std::optional<std::uint32_t> size;
};

constexpr auto json_record(std::type_identity<BufferSize>)
{
    using base::json::field;
    // The second template argument replaces the codec the field's type would get by default.
    // `OptionalCodec` turns null into no value and passes anything else to `NonzeroU32`, whose
    // refusals come back in its own words, so 0 is an error and not another spelling of none.
    return base::json::record<BufferSize>(
        "BufferSize", field<&BufferSize::size, base::json::OptionalCodec<base::json::NonzeroU32>>("size"));
}

TEST(OptionalCodec, ReadsNullAsNoneAndPassesTheNamedCodecsRefusalsUp)
{
    // 4294967296 is 2^32, one more than a u32 can hold, and is refused as an invalid value; 256.0
    // is refused as an invalid type although it is a whole number. The empty array is too short
    // even though its one field is optional.
    const std::pair<const char*, const char*> cases[] = {
        {R"({})", "none"},
        {R"({"size":null})", "none"},
        {R"([null])", "none"},
        {R"({"size":256})", "256"},
        {R"([1])", "1"},
        {R"({"size":0})", "invalid value: integer `0`, expected a nonzero u32"},
        {R"({"size":4294967296})", "invalid value: integer `4294967296`, expected a nonzero u32"},
        {R"({"size":256.0})", "invalid type: floating point `256.0`, expected a nonzero u32"},
        {R"({"size":"256"})", "invalid type: string \"256\", expected a nonzero u32"},
        {R"([])", "invalid length 0, expected struct BufferSize with 1 element"},
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE(input);
        auto tree = base::json::parse_value(input);
        ASSERT_TRUE(tree.ok());
        auto read = base::json::read_tree<BufferSize>(*tree, Flavour::buffered);
        // Folds the three results into one text: the error, the number or "none". The local name
        // hides the `outcome` function above, which takes a `Point`.
        std::string outcome = !read.ok()   ? read.error().message
                              : read->size ? std::to_string(*read->size)
                                           : "none";
        EXPECT_EQ(outcome, expected);
    }
    // An empty optional is written as an explicit null and its key is kept, although reading would
    // accept either form.
    EXPECT_EQ(*base::json::write_compact(BufferSize{}), R"({"size":null})");
    EXPECT_EQ(*base::json::write_compact(BufferSize{256}), R"({"size":256})");
}

} // namespace json_record_test
