/*
 * Covers the text that passes between a page and the native side, and the small helpers around it.
 * Page text is parsed into an id, an op and arguments, or refused with the id if one could be
 * read, so that the caller can still be answered. In the other direction, answers and events
 * become scripts, which a queue holds back until the page is ready. The remaining tests check
 * which addresses count as own pages, that a call is settled once, and that one value is kept per
 * type.
 */
#include "bridge/src/platform/page_message.h"

#include "bridge/src/platform/page_queue.h"
#include "bridge/src/platform/resolver.h"
#include "bridge/src/platform/state_registry.h"

#include <gtest/gtest.h>

namespace platform_page_message_test
{

using bridge::platform::read_page_message;

TEST(PageMessage, ReadsIdOpAndArgs)
{
    auto message = read_page_message(R"({"id":7,"op":"invoke","args":{"cmd":"echo"}})");
    ASSERT_TRUE(message.ok());
    EXPECT_EQ(message->id, 7u);
    EXPECT_EQ(message->op, "invoke");
    EXPECT_EQ(message->args.member("cmd").as_string(), "echo");
}

TEST(PageMessage, RefusesWhatItCannotReadKeepingTheIdWhenItCan)
{
    struct Case
    {
        std::string_view text;
        std::optional<std::uint64_t> id;
    };
    // An id has to be a whole number from 0 up to 2^53 - 1, the range a script number holds
    // exactly, so 9007199254740992 (2^53) is refused and not reported back. The last two texts
    // have a good id but a missing or non-string op, so the error carries 3 and 4.
    const Case cases[] = {
        {"not json", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"op":"invoke"})", std::nullopt},
        {R"({"id":-1,"op":"invoke"})", std::nullopt},
        {R"({"id":1.5,"op":"invoke"})", std::nullopt},
        {R"({"id":9007199254740992,"op":"invoke"})", std::nullopt},
        {R"({"id":3})", 3},
        {R"({"id":4,"op":5})", 4},
    };
    for (const Case& c : cases)
    {
        auto message = read_page_message(c.text);
        ASSERT_FALSE(message.ok()) << c.text;
        EXPECT_EQ(message.error().id, c.id) << c.text;
    }
}

TEST(PageMessage, OneOverTheSizeLimitIsRefusedUnparsed)
{
    const std::size_t seventeen_mib = std::size_t{17} << 20;
    // Well-formed, so only the size refuses it; the id the page script writes first is kept for the answer.
    std::string text = R"({"id":12,"op":"invoke","args":{"pad":")";
    // The 3 is the length of the closing quote and two braces, which makes the text exactly 17
    // MiB.
    text.append(seventeen_mib - text.size() - 3, 'x').append(R"("}})");
    ASSERT_EQ(text.size(), seventeen_mib);
    auto message = read_page_message(text);
    ASSERT_FALSE(message.ok());
    EXPECT_EQ(message.error().id, 12u);
    EXPECT_EQ(message.error().error, "the message is larger than 16 MiB");
    // Nesting that would take the parser long, and a text with no leading id: refused, no id.
    const std::string nested(seventeen_mib, '[');
    auto deep = read_page_message(nested);
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().id, std::nullopt);
    EXPECT_EQ(deep.error().error, "the message is larger than 16 MiB");
    // At the limit a message is still read.
    std::string at_limit = R"({"id":1,"op":"x","args":")";
    // The closing quote and brace take the last 2 bytes, so the length equals the limit, which is
    // inclusive.
    at_limit.append(bridge::platform::max_page_message_bytes - at_limit.size() - 2, 'y').append(R"("})");
    EXPECT_TRUE(read_page_message(at_limit).ok());
}

TEST(PageMessage, ScriptsCarryDataOnlyAsStringLiterals)
{
    // The JSON is quoted a second time, as a string literal, so the page parses it as data. A
    // quote inside an event name comes out escaped and cannot end the literal early.
    EXPECT_EQ(bridge::platform::resolve_script(3, true, R"({"a":"</script>"})"),
              R"(window.__vessik.resolve(3,true,"{\"a\":\"</script>\"}"))");
    EXPECT_EQ(bridge::platform::event_script("x\");alert(1);//", "null"),
              R"(window.__vessik.event("x\");alert(1);//","null"))");
    EXPECT_EQ(bridge::platform::channel_script(2, "1\n"), R"(window.__vessik.channel(2,"1\n"))");
}

TEST(PageMessage, OwnPagesAndChannelReferences)
{
    // Scheme and host must match in full: a longer host that merely starts with localhost, or an
    // added port, makes it a foreign page. The path, the query and even the trailing slash are
    // free.
    const std::pair<std::string_view, bool> pages[] = {
        {"vessik://localhost/", true},       {"vessik://localhost/project/x?y", true},
        {"vessik://localhost", true},        {"vessik://localhost.example/", false},
        {"vessik://localhost:8080/", false}, {"vessik://other/", false},
        {"http://localhost/", false},        {"about:blank", false},
    };
    for (const auto& [uri, own] : pages)
        EXPECT_EQ(bridge::platform::is_own_page(uri), own) << uri;

    EXPECT_EQ(bridge::platform::read_channel_reference("vessik-channel:12"), 12u);
    // The digits must fill the rest of the text, and the number has the same 2^53 - 1 ceiling as a
    // message id.
    for (std::string_view bad : {"vessik-channel:", "vessik-channel:1x", "vessik-channel:-1", "channel:1",
                                 "vessik-channel:9007199254740992"})
        EXPECT_FALSE(bridge::platform::read_channel_reference(bad).has_value()) << bad;
}

TEST(Resolver, SettlesOnceAndRejectsWhenDropped)
{
    std::vector<std::pair<bool, std::string>> settled;
    const auto record = [&](bool ok, std::string json) { settled.emplace_back(ok, std::move(json)); };
    {
        bridge::platform::Resolver answered(record);
        answered.resolve("1");
        answered.reject("late");
        bridge::platform::Resolver dropped(record);
        // The move takes over the duty to answer. At the end of the block the new owner rejects
        // once and the emptied one stays silent; a second rejection would add a third entry to the
        // list.
        bridge::platform::Resolver moved = std::move(dropped);
    }
    const std::vector<std::pair<bool, std::string>> expected = {
        {true, "1"}, {false, "\"the call was dropped without an answer\""}};
    EXPECT_EQ(settled, expected);
}

TEST(PageQueue, HoldsUntilReadyAndAgainAfterUnready)
{
    std::vector<std::string> ran;
    // The script is recorded at once and the second argument is ignored, so the order in the list
    // is the order of running.
    bridge::platform::PageQueue page([&](const std::string& script, auto) { ran.push_back(script); });
    page.deliver("a");
    page.deliver("b");
    EXPECT_TRUE(ran.empty());
    page.ready();
    page.deliver("c");
    page.unready();
    page.deliver("d");
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    page.ready();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(StateRegistry, OneValuePerType)
{
    bridge::platform::StateRegistry states;
    EXPECT_EQ(states.state<int>(), nullptr);
    ASSERT_TRUE(states.manage<int>(1).ok());
    // A second value of a managed type is refused and the first stays, as the read of 1 below
    // confirms.
    EXPECT_FALSE(states.manage<int>(2).ok());
    ASSERT_TRUE(states.manage<std::string>("x").ok());
    EXPECT_EQ(*states.state<int>(), 1);
    EXPECT_EQ(*states.state<std::string>(), "x");
}

} // namespace platform_page_message_test
