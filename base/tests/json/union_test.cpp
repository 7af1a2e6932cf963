/*
 * Checks how variant types and plain enumerations pass to and from JSON under external, internal
 * and adjacent tagging, down to the exact error text. The sample types are described by constexpr
 * overloads that take a std::type_identity, so the reader and the writer work from one
 * description. Tables of inputs and outcomes go through check_text, which reads straight from
 * text, or check_tree, which parses a tree first and reads that under a given Flavour. The two
 * paths differ on some inputs, so several inputs stand in tables of both kinds. The tables compare
 * the chosen alternative or the message; separate assertions cover field values and written text.
 */
#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_union_test
{

using base::json::Flavour;
using base::json::variant;

// Externally tagged, as stored files hold them: a struct variant, a unit variant and a newtype variant.
struct Lfo
{
    float frequency = 0;
    bool bipolar = false;
    friend bool operator==(const Lfo&, const Lfo&) = default;
};
// The argument carries only a type, so no Lfo is built to describe one. Standing in the namespace
// of Lfo, the overload can be found by argument-dependent lookup through type_identity<Lfo>.
constexpr auto json_record(std::type_identity<Lfo>)
{
    using base::json::field;
    // The order of the fields is part of the format: the list form [2,true] fills frequency and
    // then bipolar, and the writer puts them out in the same order. Swapping the two would change
    // both.
    return base::json::record<Lfo>("LfoModulatorV1", field<&Lfo::frequency>("frequency"),
                                   field<&Lfo::bipolar>("bipolar"));
}
struct Off
{
    friend bool operator==(const Off&, const Off&) = default;
};
// Inside the struct the name variant means the std::variant base, whose constructors are inherited
// so that Content{Off{}} works. At namespace scope variant<0> is base::json::variant, which ties a
// name to an alternative.
struct Content : std::variant<Lfo, Off, std::uint32_t>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Content>)
{
    // The number is the position in the std::variant, so reordering the alternatives without these
    // lines would give the names to other types. Off has no fields and is written as the bare
    // string "off", while Lfo and the integer need content under their name.
    return base::json::external_union<Content>("ModulatorContentV8", variant<0>("lfo"), variant<1>("off"),
                                               variant<2>("seed"));
}

// Internally tagged by "scope", as requests hold them.
struct Project
{
    base::Uuid id;
    // An explicit null is accepted here, but the list form must still hold a place for it: the tag
    // and the id alone fail with "invalid length 1".
    std::optional<std::string> query;
};
constexpr auto json_record(std::type_identity<Project>)
{
    using base::json::field;
    return base::json::record<Project>("Project", field<&Project::id>("id"), field<&Project::query>("query"));
}
// Without fields this acts as a unit variant: in an object the members beside the tag are passed
// over unread, but in a list nothing may follow the tag.
struct Recents
{
};
struct AudioEngine
{
    std::uint32_t rate = 0;
};
constexpr auto json_record(std::type_identity<AudioEngine>)
{
    return base::json::record<AudioEngine>("AudioEngine", base::json::field<&AudioEngine::rate>("rate"));
}
struct Query : std::variant<Project, Recents, AudioEngine>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Query>)
{
    // The tag "scope" shares one object with the fields of the chosen record, so a record used
    // here must not have a field of that name. The order of the variants also sets the index that
    // some flavours accept as a tag: 2 means audio_engine.
    return base::json::internal_union<Query>("Query", "scope", variant<0>("project"), variant<1>("recents"),
                                             variant<2>("audio_engine"));
}

// Plain-string enumerations and an adjacently tagged value.
enum class ChannelLayout
{
    mono,
    stereo,
};
constexpr auto json_enum(std::type_identity<ChannelLayout>)
{
    // Names are matched to enumerators by position, so this list must follow the order of the
    // declaration: "stereo" is the second name and reads as value 1.
    return base::json::plain_enum<ChannelLayout>("mono", "stereo");
}
enum class Single
{
    only,
};
constexpr auto json_enum(std::type_identity<Single>)
{
    // A single name gives the shortest form of the error list: one name stands alone, two are
    // joined by "or", and three follow "one of".
    return base::json::plain_enum<Single>("only");
}
struct Notes
{
};
struct ChannelType : std::variant<ChannelLayout, Notes>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<ChannelType>)
{
    // No member names are passed, and the cases show the ones in use: "type" for the tag and
    // "value" for the content.
    return base::json::adjacent_union<ChannelType>("ChannelType", variant<0>("audio"), variant<1>("notes"));
}

// Stored forms: a record carried as a newtype variant, and a union internally tagged by a name only.
struct Folder
{
    std::string name;
    bool open = false;
    friend bool operator==(const Folder&, const Folder&) = default;
};
constexpr auto json_record(std::type_identity<Folder>)
{
    using base::json::field;
    return base::json::record<Folder>("FolderV7", field<&Folder::name>("name"), field<&Folder::open>("open"));
}
struct Entry : std::variant<std::uint32_t, Folder>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Entry>)
{
    // Folder has a record, yet newtype_variant makes it content in its own right. Errors then name
    // FolderV7 instead of a struct variant of ClipTreeEntryV7, and a parsed tree accepts the list
    // form too.
    return base::json::external_union<Entry>("ClipTreeEntryV7", variant<0>("clip"),
                                             base::json::newtype_variant<1>("folder"));
}
struct Number
{
    float depth = 0;
};
constexpr auto json_record(std::type_identity<Number>)
{
    return base::json::record<Number>("Number", base::json::field<&Number::depth>("depth"));
}
struct Toggle
{
};
struct Mapping : std::variant<Number, Toggle>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Mapping>)
{
    // Unlike internal_union, this kind refuses an integer as its tag under the buffered flavour as
    // well, so the position of a variant never becomes part of the stored form.
    return base::json::named_internal_union<Mapping>("ModulationMappingV1", "type", variant<0>("number"),
                                                     variant<1>("bool"));
}

struct Case
{
    // Inputs are raw string literals, so the JSON quotes need no escapes and columns can be
    // counted directly in the source.
    const char* input;
    const char* expected; // "ok <variant index>" or the error text
};

// Reduces a result to one string, so that success and failure fit the same table column. T must be
// an enumeration or have index(); the content of a value is not shown, so a wrong field value
// would go unnoticed here.
template <class T> std::string outcome(const base::Result<T>& value)
{
    if (!value.ok())
        return value.error().message;
    // The branch must be chosen at compile time, because an enumeration has no index() and the
    // other branch would not compile for it.
    if constexpr (std::is_enum_v<T>)
        return "ok " + std::to_string(static_cast<int>(*value));
    else
        return "ok " + std::to_string(value->index());
}

// Runs the half-open range from begin to end. The check does not stop at a mismatch, so one run
// reports every failing row.
template <class T> void check_text(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
    {
        // All rows share the same assertion, so the trace is what tells which input failed.
        SCOPED_TRACE(c->input);
        EXPECT_EQ(outcome(base::json::read_text<T>(c->input)), c->expected);
    }
}

// Inputs here must be well-formed JSON. Since parse_value sorts members by key and keeps the last
// of a repeat, these tables cannot show text order or duplicates; as_written serves for that.
template <class T> void check_tree(Flavour flavour, const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
    {
        SCOPED_TRACE(c->input);
        auto tree = base::json::parse_value(c->input);
        // A failed parse leaves the function at once, so the rows after it are not run; going on
        // would dereference a result without a value.
        ASSERT_TRUE(tree.ok()) << tree.error().message;
        EXPECT_EQ(outcome(base::json::read_tree<T>(*tree, flavour)), c->expected);
    }
}

// Columns count from 1 and mark how far the reader had come. In {"off":null,"seed":1} null ends at
// column 11, and the comma at 12 stands where the closing brace must be. In
// {"lfo":{"frequency":1}} the missing field is known only at the inner closing brace, column 22.
const Case external_text_cases[] = {
    {R"("off")", "ok 1"},
    {R"({"off":null})", "ok 1"},
    {R"({"lfo":{"bipolar":true,"frequency":2}})", "ok 0"},
    {R"({"lfo":[2,true]})", "ok 0"},
    {R"({"seed":7})", "ok 2"},
    {R"("lfo")", "invalid type: unit variant, expected struct variant at line 1 column 5"},
    {R"("seed")", "invalid type: unit variant, expected newtype variant at line 1 column 6"},
    {R"("bad")", "unknown variant `bad`, expected one of `lfo`, `off`, `seed` at line 1 column 5"},
    {R"({"bad":1})", "unknown variant `bad`, expected one of `lfo`, `off`, `seed` at line 1 column 6"},
    {R"({"off":1})", "invalid type: integer `1`, expected unit at line 1 column 8"},
    {R"({})", "expected value at line 1 column 2"},
    {R"({"off":null,"seed":1})", "expected value at line 1 column 12"},
    {R"(5)", "expected value at line 1 column 1"},
    {R"({1:2})", "key must be a string at line 1 column 2"},
    {R"({"lfo":[2]})",
     "invalid length 1, expected struct variant ModulatorContentV8::Lfo with 2 elements at line 1 column 10"},
    {R"({"lfo":5})",
     "invalid type: integer `5`, expected struct variant ModulatorContentV8::Lfo at line 1 column 8"},
    {R"({"lfo":{"frequency":1}})", "missing field `bipolar` at line 1 column 22"},
    {R"({"seed":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 10"},
};

TEST(ExternalUnion, ReadsFromTextWithExactErrors)
{
    check_text<Content>(std::begin(external_text_cases), std::end(external_text_cases));
}

// A tree has no positions, so messages lack line and column. Its rules differ too:
// {"lfo":[2,true]} is accepted from text but refused here, and an object with no member or two is
// judged as a whole map instead of failing at a character.
const Case external_tree_cases[] = {
    {R"("off")", "ok 1"},
    {R"({"off":null})", "ok 1"},
    {R"({"lfo":{"bipolar":true,"frequency":2}})", "ok 0"},
    {R"(5)", "invalid type: integer `5`, expected string or map"},
    {R"({})", "invalid value: map, expected map with a single key"},
    {R"({"off":null,"seed":1})", "invalid value: map, expected map with a single key"},
    {R"({"lfo":[2,true]})", "invalid type: sequence, expected struct variant"},
    {R"({"off":1})", "invalid type: integer `1`, expected unit"},
};

TEST(ExternalUnion, ReadsFromDocumentTreeWithItsOwnRules)
{
    check_tree<Content>(Flavour::document, std::begin(external_tree_cases), std::end(external_tree_cases));
}

// The direct flavour takes only a name as tag, so even 0 is refused. List lengths leave the tag
// out: ["audio_engine",1,2] has length 2. In the row with query 5 and id "x" the error is about
// id, because the parsed tree holds its members sorted by key and id comes before query.
const Case internal_direct_cases[] = {
    {R"({"scope":"recents","query":5})", "ok 1"},
    {R"({"query":null,"scope":"project","id":"67e55044-10b1-426f-9247-bb680e5fe0c8"})", "ok 0"},
    {R"(["project","67e55044-10b1-426f-9247-bb680e5fe0c8",null])", "ok 0"},
    {R"(["recents",null])", "invalid length 1, expected 0 elements in sequence"},
    {R"({"query":1})", "missing field `scope`"},
    {R"([])", "missing field `scope`"},
    {R"({"scope":3})", "invalid type: integer `3`, expected variant identifier"},
    {R"({"scope":0})", "invalid type: integer `0`, expected variant identifier"},
    {R"("x")", "invalid type: string \"x\", expected internally tagged enum Query"},
    {R"({"scope":"nope"})", "unknown variant `nope`, expected one of `project`, `recents`, `audio_engine`"},
    {R"({"scope":"audio_engine","rate":[]})", "invalid type: sequence, expected u32"},
    {R"(["audio_engine"])", "invalid length 0, expected struct variant Query::AudioEngine with 1 element"},
    {R"(["audio_engine",1,2])", "invalid length 2, expected 1 element in sequence"},
    {R"(["project","67e55044-10b1-426f-9247-bb680e5fe0c8"])",
     "invalid length 1, expected struct variant Query::Project with 2 elements"},
    {R"({"scope":"project","query":5,"id":"x"})",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `x` at 1"},
    {R"({"scope":"project","query":"q"})", "missing field `id`"},
};

TEST(InternalUnion, ReadsRequestTopWithNamesOnly)
{
    check_tree<Query>(Flavour::direct, std::begin(internal_direct_cases), std::end(internal_direct_cases));
}

// The same union under the buffered flavour also takes an index from 0 to 2. An unsigned 3 has the
// right type but is out of range, so it is an invalid value, while -1 and 1.0 are of the wrong
// type altogether.
const Case internal_buffered_cases[] = {
    {R"({"scope":1})", "ok 1"},
    {R"([2,44100])", "ok 2"},
    {R"({"scope":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {R"({"scope":-1})", "invalid type: integer `-1`, expected variant identifier"},
    {R"({"scope":1.0})", "invalid type: floating point `1.0`, expected variant identifier"},
    {R"({"scope":null})", "invalid type: null, expected variant identifier"},
};

TEST(InternalUnion, ReadsNestedTagAsNameOrIndex)
{
    check_tree<Query>(Flavour::buffered, std::begin(internal_buffered_cases),
                      std::end(internal_buffered_cases));
}

// A tree as written, members in text order and repeats kept, as a hand-built tree or buffered content holds
// them: the tag may stand first, between the fields or last, and the content is read in place without it.
const Case internal_in_place_cases[] = {
    {R"({"scope":"audio_engine","rate":5})", "ok 2"},
    {R"({"rate":5,"scope":"audio_engine","extra":[1]})", "ok 2"},
    {R"({"extra":{"scope":0},"rate":5,"scope":2})", "ok 2"},
    {R"(["audio_engine",5])", "ok 2"},
    {R"({"rate":1,"scope":"recents","rate":"x"})", "ok 1"},
    {R"(["audio_engine"])", "invalid length 0, expected struct variant Query::AudioEngine with 1 element"},
    {R"([2,5,6])", "invalid length 2, expected 1 element in sequence"},
    {R"(["recents",1])", "invalid length 1, expected 0 elements in sequence"},
    {R"({"scope":"audio_engine"})", "missing field `rate`"},
    {R"({"rate":5,"scope":"audio_engine","rate":6})", "duplicate field `rate`"},
    {R"({"scope":"recents","rate":5,"scope":"recents"})", "duplicate field `scope`"},
    {R"({"rate":[],"scope":"nope","scope":1})",
     "unknown variant `nope`, expected one of `project`, `recents`, `audio_engine`"},
    {R"([])", "missing field `scope`"},
    {R"({"rate":5})", "missing field `scope`"},
};

// Builds a tree with members in the order met and repeats kept, which parse_value would sort and
// merge. Without this the rows on duplicates and on the place of the tag would test nothing.
base::json::Value as_written(std::string_view text)
{
    base::json::Reader reader(text);
    auto value = base::json::read_value(reader, base::json::MemberOrder::as_met);
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here
    // and a default Value is returned instead of dereferencing an empty result.
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(*value) : base::json::Value();
}

// Only a tag at the top level counts: a "scope" inside "extra" is ignored. A repeated field
// matters only if the chosen variant has it, so two "rate" members pass for recents and fail for
// audio_engine. An unknown name is reported before a later second tag is looked at.
TEST(InternalUnion, ReadsATreesContentInPlaceWithoutItsTag)
{
    for (const Case& c : internal_in_place_cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(base::json::read_tree<Query>(as_written(c.input), Flavour::buffered)), c.expected);
    }
    // The table sees only the index, so this checks that a field standing before the tag keeps its
    // value.
    auto rate =
        base::json::read_tree<Query>(as_written(R"({"rate":7,"scope":"audio_engine"})"), Flavour::buffered);
    ASSERT_TRUE(rate.ok()) << rate.error().message;
    EXPECT_EQ(std::get<AudioEngine>(*rate).rate, 7u);

    // Read in place, each element is passed whole, so that the list goes on at the next one.
    auto list = base::json::read_tree<std::vector<Query>>(
        as_written(R"([{"rate":1,"scope":2},["recents"],[2,3],{"scope":"recents","rate":{}}])"),
        Flavour::buffered);
    ASSERT_TRUE(list.ok()) << list.error().message;
    // Guards the indexing below, and would fail if reading one element consumed part of the next.
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(std::get<AudioEngine>((*list)[0]).rate, 1u);
    EXPECT_EQ((*list)[1].index(), 1u);
    // In [2,3] the first number is the index of AudioEngine and the second its rate.
    EXPECT_EQ(std::get<AudioEngine>((*list)[2]).rate, 3u);
    // The object {} would not fit a rate, but recents passes it over and the list still ends
    // correctly.
    EXPECT_EQ((*list)[3].index(), 1u);
}

// Fields before the tag must be held until the type is known. The -1 at columns 9 and 10 is
// therefore refused only at the closing brace, column 34. Holding still means parsing, so a broken
// early value fails at once, at column 10. With the tag first, the unknown name is reported at
// column 15, before the broken list is reached.
const Case internal_text_cases[] = {
    {R"({"rate":5,"scope":"audio_engine"})", "ok 2"},
    {R"({"rate":-1,"scope":"audio_engine"})",
     "invalid value: integer `-1`, expected u32 at line 1 column 34"},
    {R"({"scope":"recents","scope":"recents"})", "duplicate field `scope` at line 1 column 26"},
    {R"({"scope":"audio_engine","rate":1,"rate":2})", "duplicate field `rate` at line 1 column 42"},
    {R"({"scope":"nope","rate":[})",
     "unknown variant `nope`, expected one of `project`, `recents`, `audio_engine` at line 1 column 15"},
    {R"({"rate":[,"scope":"nope"})", "expected value at line 1 column 10"},
};

TEST(InternalUnion, ReadsFromTextJudgingTheTagWhereItStands)
{
    check_text<Query>(std::begin(internal_text_cases), std::end(internal_text_cases));
}

const Case newtype_record_text_cases[] = {
    {R"({"folder":{"name":"a","open":true}})", "ok 1"},
    {R"({"folder":["a",false]})", "ok 1"},
    {R"("folder")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
    {R"({"folder":["a"]})", "invalid length 1, expected struct FolderV7 with 2 elements at line 1 column 15"},
    {R"({"folder":5})", "invalid type: integer `5`, expected struct FolderV7 at line 1 column 11"},
    {R"({"folder":{"name":"a"}})", "missing field `open` at line 1 column 22"},
};

TEST(ExternalUnion, NamesTheRecordOfANewtypeVariant)
{
    check_text<Entry>(std::begin(newtype_record_text_cases), std::end(newtype_record_text_cases));
    // A parsed tree takes the record's array form too, which a struct variant's content lacks there.
    const Case tree_cases[] = {
        {R"({"folder":["a",true]})", "ok 1"},
        {R"({"folder":5})", "invalid type: integer `5`, expected struct FolderV7"},
    };
    check_tree<Entry>(Flavour::document, std::begin(tree_cases), std::end(tree_cases));
    // The written text carries the variant name "folder"; the record name FolderV7 belongs to
    // error messages and is not stored.
    auto written = base::json::write_compact(Entry{Folder{"a", true}});
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, R"({"folder":{"name":"a","open":true}})");
}

// Names are matched exactly, so "Number" is unknown. An integer is accepted for the float field
// depth, and bool ignores a depth beside its tag.
const Case named_internal_cases[] = {
    {R"({"depth":-1,"type":"number"})", "ok 0"},
    {R"({"type":"bool","depth":3})", "ok 1"},
    {R"(["number",0.5])", "ok 0"},
    {R"(["bool"])", "ok 1"},
    {R"({"type":0})", "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
    {R"([1,0.5])", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
    {R"({"type":"Number","depth":1})",
     "unknown variant `Number`, expected `number` or `bool` at line 1 column 16"},
    {R"({"type":"number"})", "missing field `depth` at line 1 column 17"},
    {R"({"type":"number","depth":2,"depth":3})", "duplicate field `depth` at line 1 column 37"},
};

TEST(InternalUnion, StoredFormTakesOnlyANameAsTag)
{
    check_text<Mapping>(std::begin(named_internal_cases), std::end(named_internal_cases));
    // Nested in a parsed tree too, where a request's union would take an index.
    const Case tree_cases[] = {
        {R"({"type":"bool"})", "ok 1"},
        {R"({"type":1})", "invalid type: integer `1`, expected variant identifier"},
    };
    check_tree<Mapping>(Flavour::buffered, std::begin(tree_cases), std::end(tree_cases));
    // 0.25 is exact in binary, so the expected text does not depend on rounding. The tag is
    // written before the fields.
    auto written = base::json::write_compact(Mapping{Number{0.25f}});
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, R"({"type":"number","depth":0.25})");
}

// The object form takes the tag as a name or a map with one key, but no index; the list form takes
// a name or an index, but no map. Notes may leave out "value" in an object, while a list must have
// exactly two elements, so ["notes"] fails and ["notes",null] passes. Other members, such as
// "other", are skipped.
const Case adjacent_cases[] = {
    {R"({"type":"audio","value":"stereo"})", "ok 0"},
    {R"({"other":[1],"type":"notes"})", "ok 1"},
    {R"({"type":"notes","value":null})", "ok 1"},
    {R"({"type":{"audio":null},"value":"mono"})", "ok 0"},
    {R"({"type":{"audio":{}},"value":"mono"})", "ok 0"},
    {R"([0,"mono"])", "ok 0"},
    {R"(["notes",null])", "ok 1"},
    {R"({"type":"notes","value":{}})", "invalid type: map, expected unit variant ChannelType::Notes"},
    {R"({"type":"audio"})", "missing field `value`"},
    {R"({"value":"mono"})", "missing field `type`"},
    {R"({})", "missing field `type`"},
    {R"({"type":"audio","value":"quad"})", "unknown variant `quad`, expected `mono` or `stereo`"},
    {R"({"type":0})", "invalid type: integer `0`, expected string or map"},
    {R"({"type":{},"value":1})", "invalid value: map, expected map with a single key"},
    {R"({"type":{"audio":1},"value":"mono"})", "invalid type: integer `1`, expected unit"},
    {R"({"type":"video"})", "unknown variant `video`, expected `audio` or `notes`"},
    {R"([])", "invalid length 0, expected adjacently tagged enum ChannelType"},
    {R"(["notes"])", "invalid length 1, expected adjacently tagged enum ChannelType"},
    {R"(["audio","mono","x"])", "invalid length 3, expected 2 elements in sequence"},
    {R"([2,"mono"])", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {R"([{"audio":null},"mono"])", "invalid type: map, expected variant identifier"},
    {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum ChannelType"},
};

TEST(AdjacentUnion, ReadsObjectAndListForms)
{
    check_tree<ChannelType>(Flavour::buffered, std::begin(adjacent_cases), std::end(adjacent_cases));
}

// A value met before its tag is held and judged as soon as the tag is known: "quad" is refused at
// column 30, the end of "audio", not at the closing brace. A repeated value is refused at its key,
// even while the tag is still unknown.
const Case adjacent_text_cases[] = {
    {R"({"value":"stereo","type":"audio"})", "ok 0"},
    {R"({"value":"quad","type":"audio"})",
     "unknown variant `quad`, expected `mono` or `stereo` at line 1 column 30"},
    {R"({"type":"audio","type":"notes"})", "duplicate field `type` at line 1 column 22"},
    {R"({"value":"mono","value":"mono"})", "duplicate field `value` at line 1 column 23"},
    {R"({"type":"audio","value":"mono","value":"mono"})", "duplicate field `value` at line 1 column 38"},
    {R"({"type":{"audio":null,"notes":null},"value":"mono"})",
     "invalid value: map, expected map with a single key at line 1 column 30"},
};

TEST(AdjacentUnion, ReadsFromTextHoldingAnEarlyValue)
{
    check_text<ChannelType>(std::begin(adjacent_text_cases), std::end(adjacent_text_cases));
}

// What a union writes under each tagging, and that its reader takes it back as the same variant.
template <class U> void check_written(const U& value, const char* expected)
{
    SCOPED_TRACE(expected);
    auto written = base::json::write_compact(value);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(*written, expected);
    // Reads back the text actually written, not the expected one, so this step tests the reader
    // against the writer.
    auto read = base::json::read_text<U>(*written);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Only the alternative is compared, because Project, Notes and Number have no equality
    // operator and their unions cannot be compared whole.
    EXPECT_EQ(read->index(), value.index());
}

TEST(UnionWriting, WritesEachTaggingsFormAndReadsItBack)
{
    check_written(Content{Off{}}, R"("off")");
    check_written(Content{Lfo{0.5f, true}}, R"({"lfo":{"frequency":0.5,"bipolar":true}})");
    // The literal needs its exact type, since std::variant does not choose an alternative through
    // a narrowing conversion such as int to std::uint32_t.
    check_written(Content{std::uint32_t{7}}, R"({"seed":7})");
    check_written(Query{Recents{}}, R"({"scope":"recents"})");
    check_written(Query{AudioEngine{44100}}, R"({"scope":"audio_engine","rate":44100})");
    // A unit variant leaves the "value" member out instead of writing null, though the reader
    // accepts both.
    check_written(ChannelType{Notes{}}, R"({"type":"notes"})");
    check_written(ChannelType{ChannelLayout::stereo}, R"({"type":"audio","value":"stereo"})");
    check_written(Mapping{Toggle{}}, R"({"type":"bool"})");
}

// An integer is refused even under the buffered flavour, which takes one as the tag of an internal
// union. An empty map passes for the unit content of "mono", but the same input fails when read
// from text.
const Case plain_tree_cases[] = {
    {R"("stereo")", "ok 1"},
    {R"({"mono":null})", "ok 0"},
    {R"({"mono":{}})", "ok 0"},
    {R"(0)", "invalid type: integer `0`, expected string or map"},
    {R"({"mono":null,"stereo":null})", "invalid value: map, expected map with a single key"},
    {R"({"mono":true})", "invalid type: boolean `true`, expected unit"},
    {R"("Mono")", "unknown variant `Mono`, expected `mono` or `stereo`"},
};

TEST(PlainEnum, ReadsNamesFromTree)
{
    check_tree<ChannelLayout>(Flavour::buffered, std::begin(plain_tree_cases), std::end(plain_tree_cases));
    auto single = base::json::read_text<Single>(R"("x")");
    EXPECT_EQ(single.error().message, "unknown variant `x`, expected `only` at line 1 column 3");
}

// From text only null will do as unit content, and the object must close right after it: in the
// row with two names the comma at column 13 is the error.
const Case plain_text_cases[] = {
    {R"("stereo")", "ok 1"},
    {R"({"mono":null})", "ok 0"},
    {R"({"mono":{}})", "invalid type: map, expected unit at line 1 column 8"},
    {R"({"mono":null,"stereo":null})", "expected value at line 1 column 13"},
    {R"({})", "expected value at line 1 column 2"},
    {R"(1)", "expected value at line 1 column 1"},
};

TEST(PlainEnum, ReadsNamesFromTextAsUnitVariants)
{
    check_text<ChannelLayout>(std::begin(plain_text_cases), std::end(plain_text_cases));
}

} // namespace json_union_test
