// Core input ids that name a member (a stack's layer, a random choice's option) read back into the member's
// id, and the core look-ups that build no list or declaration against the core's own queries.

#include "corvane/src/document/clip/core/core_lookups.h"
#include "corvane/src/document/clip/core/member_input_text.h"

#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace document_clip_core_core_lookups_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::clip::core;
using corvane_test::id_of;

// Every hex digit in both halves of a byte, so that a digit read wrongly or a byte out of place shows.
InstanceId mixed()
{
    // to_string writes these bytes as 01234567-89ab-cdef-fedc-ba9876543210, and the cases below
    // count on that layout: index 8 is the first hyphen, index 9 the digit 8 and index 10 the
    // digit 9.
    return InstanceId{base::Uuid(
        {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10})};
}

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold. Digits, hyphens and colons come back unchanged.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Swaps one character and keeps the length, so a case built with it can't be refused for its
// length. The index must lie inside the text, since operator[] doesn't check it.
std::string with_char(std::string text, std::size_t at, char c)
{
    text[at] = c;
    return text;
}

// An accepted text is the prefix followed by what to_string writes. The refused ones stray from
// that form in digit case, character range, hyphen places, length or prefix, and must give nullopt
// rather than some nearby id.
TEST(MemberOfInputText, ReadsExactlyTheTextsIdsAreWrittenAs)
{
    const std::string m = mixed().to_string();
    struct Case
    {
        const char* name;
        std::string text;
        std::optional<InstanceId> expected;
    };
    // Several refused texts keep the accepted length of 8 + 36 = 44 characters, so a length check
    // alone can't catch them: the text without hyphens pads its 32 digits with four zeros, the
    // moved hyphen goes from index 8 to 9, and the prefix without its colon is made up by a
    // trailing 0.
    const Case cases[] = {
        {"mixed digits", "enabled:" + m, mixed()},
        {"all zero", "enabled:" + id_of<InstanceId>(0x00).to_string(), id_of<InstanceId>(0x00)},
        {"all ff", "enabled:" + id_of<InstanceId>(0xff).to_string(), id_of<InstanceId>(0xff)},
        {"upper-case digits", "enabled:" + upper(m), std::nullopt},
        {"one upper-case digit", "enabled:" + with_char(m, 10, 'A'), std::nullopt},
        {"a digit past f", "enabled:" + with_char(m, 0, 'g'), std::nullopt},
        {"the character after 9", "enabled:" + with_char(m, 1, ':'), std::nullopt},
        {"the character before 0", "enabled:" + with_char(m, 1, '/'), std::nullopt},
        {"the character before a", "enabled:" + with_char(m, 1, '`'), std::nullopt},
        {"a hyphen replaced by a digit", "enabled:" + with_char(m, 8, '0'), std::nullopt},
        {"a digit replaced by a hyphen", "enabled:" + with_char(m, 9, '-'), std::nullopt},
        {"hyphens moved", "enabled:" + m.substr(0, 8) + "0-" + m.substr(10), std::nullopt},
        {"no hyphens", "enabled:0123456789abcdeffedcba98765432100000", std::nullopt},
        {"last digit missing", "enabled:" + m.substr(0, 35), std::nullopt},
        {"one digit more", "enabled:" + m + "0", std::nullopt},
        {"another prefix", "weight:" + m, std::nullopt},
        {"the prefix without its colon", "enabled" + m + "0", std::nullopt},
        {"the id alone", m, std::nullopt},
        {"the prefix alone", "enabled:", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(member_of_input_text(c.text, "enabled:"), c.expected);
    }
    // This prefix has 7 characters instead of 8, so the start of the id has to follow from the
    // prefix passed in.
    EXPECT_EQ(member_of_input_text("weight:" + m, "weight:"), mixed());
}

// The declaration the straightforward way: the first member whose written id, after the prefix, is the text.
std::optional<std::size_t> first_member_named(const std::vector<InstanceId>& members, std::string_view prefix,
                                              const CoreInputId& id)
{
    // Writes members out and compares whole texts, so it parses nothing and doesn't lean on
    // member_of_input_text. For the members {b, a, b} below it gives 0 for b, 1 for a and nullopt
    // for c.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (std::string(prefix) + members[i].to_string() == id.view())
            return i;
    return std::nullopt;
}

// Asks a stack and a random choice about the same ids and holds their answers against
// first_member_named. The list has a repeat, and c is not in it, so first match and no match are
// both covered.
TEST(CoreInputSpec, AMemberInputNamesTheFirstMemberWithThatText)
{
    const InstanceId a = mixed();
    const InstanceId b = id_of<InstanceId>(0xb0);
    const InstanceId c = id_of<InstanceId>(0xc0);
    // Repeats are refused on reading, but the look-up still answers for the first.
    const std::vector<InstanceId> members = {b, a, b};
    // Both cores hold the same list, so an index means the same place in either: a layer number
    // here, an option number in the choice.
    const AnyClipCore stack(stack::StackCore{members});
    const AnyClipCore random(choice::ChoiceCore{members, {choice::ChoiceMode::Random{1}}});
    for (const InstanceId& member : {a, b, c})
    {
        // The upper-case spelling of an id with letters equals no written member, so the expected
        // answer for it is nullopt even when the id is in the list.
        for (const std::string& text : {member.to_string(), upper(member.to_string())})
        {
            SCOPED_TRACE(text);
            const CoreInputId enabled = CoreInputId::checked("enabled:" + text);
            const CoreInputId weight = CoreInputId::checked("weight:" + text);
            // Stays nullopt unless a member matches. Names count from 1 while the index counts
            // from 0, so a, at index 1, is expected as "Layer 2 Enabled".
            std::optional<io::CoreInputSpec> layer;
            if (auto index = first_member_named(members, "enabled:", enabled))
                layer = io::CoreInputSpec{
                    io::BoolInput{"Layer " + std::to_string(*index + 1) + " Enabled", true}};
            EXPECT_EQ(stack.core_input_spec(enabled), layer);
            // A stack declares nothing under the weight prefix, even for an id that is one of its
            // layers; the last check in this loop is the mirror image for the choice.
            EXPECT_EQ(stack.core_input_spec(weight), std::nullopt);

            const std::optional<io::CoreInputSpec> option = random.core_input_spec(weight);
            const std::optional<std::size_t> index = first_member_named(members, "weight:", weight);
            // Has to be an ASSERT: the name check below dereferences option whenever index has a
            // value.
            ASSERT_EQ(option.has_value(), index.has_value());
            if (index)
            {
                // Asking for the NumberInput alternative checks the kind of declaration as well as
                // its name.
                EXPECT_EQ(std::get<io::NumberInput>(option->value).name(),
                          "Option " + std::to_string(*index + 1) + " Weight");
            }
            EXPECT_EQ(random.core_input_spec(enabled), std::nullopt);
        }
    }
}

// Holds named_instances_in and core_input_kind to what the core itself reports through
// named_instances, core_input_spec and core_input_ids, over the cores and texts listed here.
TEST(CoreLookups, AnswerAsTheCoreQueriesDo)
{
    const InstanceId a = mixed();
    const InstanceId b = id_of<InstanceId>(0xb0);
    const InstanceId outside = id_of<InstanceId>(0xc0);
    timeline::Timeline placed = *timeline::Timeline::create(timeline::Beats{0});
    // Lane order gives b then a, while position order gives a then b (tick 1 before tick 3). The
    // two orders differ on purpose, because the named instances are compared as ordered lists.
    placed.insert_lane(0, id_of<LaneId>(1), timeline::Lane{std::nullopt, {{b, timeline::Beats{3}}}});
    placed.insert_lane(1, id_of<LaneId>(2), timeline::Lane{std::nullopt, {{a, timeline::Beats{1}}}});
    struct Core
    {
        const char* name;
        AnyClipCore core;
    };
    const Core cores[] = {
        {"audio", AnyClipCore(audio::AudioCore{id_of<AssetId>(9), {}, {audio::LoadMode::InMemory{}}})},
        {"empty stack", AnyClipCore(stack::StackCore{})},
        {"stack", AnyClipCore(stack::StackCore{{a, b, a}})},
        {"sequence", AnyClipCore(sequence::SequenceCore{{a, b, a}})},
        {"choice by selection", AnyClipCore(choice::ChoiceCore{{a, b}, {choice::ChoiceMode::Selection{}}})},
        {"choice at random", AnyClipCore(choice::ChoiceCore{{b, a}, {choice::ChoiceMode::Random{3}}})},
        {"choice at random without options",
         AnyClipCore(choice::ChoiceCore{{}, {choice::ChoiceMode::Random{3}}})},
        {"loop forever", AnyClipCore(loop::LoopCore{a, loop::LoopMode::forever})},
        {"loop without child", AnyClipCore(loop::LoopCore{std::nullopt, loop::LoopMode::count})},
        {"loop counting", AnyClipCore(loop::LoopCore{a, loop::LoopMode::count})},
        {"notes", AnyClipCore(*notes::NotesCore::create(timeline::Beats{0}))},
        {"timeline", AnyClipCore(std::move(placed))},
        {"empty timeline", AnyClipCore(*timeline::Timeline::create(timeline::Beats{0}))},
    };
    // Fixed names next to near misses: another letter case, a trailing space, and a member prefix
    // with no id after it.
    std::vector<std::string> texts = {"bpm",   "BPM",      "selection", "condition", "count",
                                      "Count", "enabled:", "weight:",   "",          "bpm "};
    // The third id belongs to none of the cores, so its well-formed texts must find no member.
    for (const InstanceId& member : {a, b, outside})
        for (const char* prefix : {"enabled:", "weight:", "Enabled:", "layer:"})
        {
            texts.push_back(prefix + member.to_string());
            texts.push_back(prefix + upper(member.to_string()));
            // Dropping the first digit leaves an id one character short behind a prefix that may
            // be right.
            texts.push_back(prefix + member.to_string().substr(1));
        }
    for (const Core& core : cores)
    {
        SCOPED_TRACE(core.name);
        // Fresh for each core and declared before the span, which may point into it, so it
        // outlives the comparison.
        std::vector<InstanceId> scratch;
        const std::span<const InstanceId> named = named_instances_in(core.core, scratch);
        EXPECT_EQ(std::vector<InstanceId>(named.begin(), named.end()), core.core.named_instances());

        const std::vector<CoreInputId> declared = core.core.core_input_ids();
        for (const std::string& text : texts)
        {
            SCOPED_TRACE(text);
            const CoreInputId id = CoreInputId::checked(text);
            const std::optional<io::CoreInputSpec> declaration = core.core.core_input_spec(id);
            const std::optional<ValueKind> kind = core_input_kind(core.core, id);
            // Without a declaration the kind must be nullopt too; with one, it must be the kind
            // that declared_kind takes from it.
            EXPECT_EQ(kind, declaration ? std::optional(declared_kind(*declaration)) : std::nullopt);
            // A read keeps a core input's values and wiring exactly when the core lists the input.
            EXPECT_EQ(kind.has_value(), std::find(declared.begin(), declared.end(), id) != declared.end());
        }
        // Goes the other way round, from the core's own list, so a listed input is checked even if
        // its text is missing from texts.
        for (const CoreInputId& id : core.core.core_input_ids())
        {
            SCOPED_TRACE(id.view());
            ASSERT_TRUE(core.core.core_input_spec(id).has_value());
            EXPECT_EQ(core_input_kind(core.core, id), declared_kind(*core.core.core_input_spec(id)));
        }
    }
}

} // namespace document_clip_core_core_lookups_test
