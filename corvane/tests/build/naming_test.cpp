// Snake-case names, names of unnamed values and state keys derived from identifiers.

#include "corvane/src/build/naming.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace build_naming_test
{

using namespace corvane::build;
using corvane::document::ClipId;
using corvane::document::StepId;

// Runs tables of inputs through the naming functions and compares the results with spelled-out
// text or numbers. Snake-casing comes first because the value names rest on it: a name with
// nothing left after it falls back to the prefixed identifier. State keys come from an
// identifier's bytes instead, laid out by a helper from two 64-bit halves.
TEST(Naming, SnakeCase)
{
    struct Case
    {
        std::string text;
        std::string snake;
    };
    // A run of separators becomes one underscore between words and none at the ends. Lowering
    // stops at ASCII: the bytes c3 89 keep their upper-case form. A hex escape takes in all hex
    // digits after it, so text added right after one must not begin with 0-9 or a-f.
    const std::vector<Case> cases = {
        {"Drum Loop", "drum_loop"},
        {"drum_loop", "drum_loop"},
        {"  Lead  --  Synth!  ", "lead_synth"},
        {"Kick-2", "kick_2"},
        {"808 Bass", "808_bass"},
        {"MiXeD CaSe", "mixed_case"},
        {"Caf\xc3\xa9 Noir", "caf\xc3\xa9_noir"},
        {"\xc3\x89t\xc3\xa9", "\xc3\x89t\xc3\xa9"},
        {"a__b", "a_b"},
        {"!@#$%^&*()", ""},
        {"", ""},
        {"_", ""},
        {"x", "x"},
        {"3f2a9c1b-0000-4000-8000-00000000abcd", "3f2a9c1b_0000_4000_8000_00000000abcd"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(snake_case(test.text), test.snake);
    }
}

TEST(Naming, NamesOrPrefixedIdentifiers)
{
    const base::Uuid id = corvane_test::id_of<ClipId>(0x3f).uuid;
    const std::string fallback = "input_3f3f3f3f_3f3f_3f3f_3f3f_3f3f3f3f3f3f";
    struct Case
    {
        const char* what;
        std::optional<std::string> name;
        std::optional<std::string> snake;
        std::string value_name;
    };
    const std::vector<Case> cases = {
        {"a name", "Cut Off", "cut_off", "cut_off"},
        {"no name", std::nullopt, std::nullopt, fallback},
        {"a name of symbols only", "-- ?", std::nullopt, fallback},
        {"an empty name", "", std::nullopt, fallback},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(snake_name(test.name), test.snake);
        EXPECT_EQ(name_or_prefixed_id(test.name, "input_", id), test.value_name);
    }
    EXPECT_EQ(name_or_prefixed_id(std::nullopt, "channel_", id),
              "channel_3f3f3f3f_3f3f_3f3f_3f3f_3f3f3f3f3f3f");
}

// The first byte is the highest of `high`: i = 0 fills out[7] and out[15] with the lowest bytes, i
// = 7 fills out[0] and out[8].
std::array<std::uint8_t, 16> bytes(std::uint64_t high, std::uint64_t low)
{
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 8; ++i)
    {
        out[7 - i] = static_cast<std::uint8_t>(high >> (8 * i));
        out[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    return out;
}

TEST(Naming, StateKeysReadTheLowBytesAndNeverZero)
{
    struct Case
    {
        const char* what;
        std::uint64_t high;
        std::uint64_t low;
        std::uint64_t key;
    };
    // Identifiers that differ just in their first eight bytes share a key. A zero low half gets
    // the fixed replacement, and so shares its key with an identifier whose low half is that
    // number.
    const std::vector<Case> cases = {
        {"low bytes read big-endian", 0xffffffffffffffffull, 0x0102030405060708ull, 0x0102030405060708ull},
        {"high bytes ignored", 0, 0x8000000000000001ull, 0x8000000000000001ull},
        {"zero low bytes", 0x0123456789abcdefull, 0, 0x2545F4914F6CDD1Dull},
        {"all zero", 0, 0, 0x2545F4914F6CDD1Dull},
        {"the replacement itself", 0, 0x2545F4914F6CDD1Dull, 0x2545F4914F6CDD1Dull},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(state_key_of(base::Uuid(bytes(test.high, test.low))).value, test.key);
        EXPECT_EQ(state_key_of(ClipId{base::Uuid(bytes(test.high, test.low))}).value, test.key);
        EXPECT_EQ(state_key_of(StepId{base::Uuid(bytes(test.high, test.low))}).value, test.key);
    }
}

} // namespace build_naming_test
