// libFuzzer target for the JSON toolkit: any bytes through the text reader, the value tree and a record
// table with every union form; whatever reads must write and read back equal. One thread; no state.

#include "base/src/json/io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace
{

using base::json::variant;

struct Level
{
    float value = 0;
    std::optional<std::int32_t> offset;
    friend bool operator==(const Level&, const Level&) = default;
};
constexpr auto json_record(std::type_identity<Level>)
{
    using base::json::field;
    return base::json::record<Level>("Level", field<&Level::value>("value"), field<&Level::offset>("offset"));
}

struct Off
{
    friend bool operator==(const Off&, const Off&) = default;
};
struct Content : std::variant<Level, Off, std::uint64_t>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Content>)
{
    return base::json::external_union<Content>("Content", variant<0>("level"), variant<1>("off"),
                                               variant<2>("seed"));
}

struct Request : std::variant<Level, Off>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Request>)
{
    return base::json::internal_union<Request>("Request", "scope", variant<0>("level"), variant<1>("off"));
}

enum class Layout
{
    mono,
    stereo,
};
constexpr auto json_enum(std::type_identity<Layout>)
{
    return base::json::plain_enum<Layout>("mono", "stereo");
}
struct Channel : std::variant<Layout, Off>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Channel>)
{
    return base::json::adjacent_union<Channel>("Channel", variant<0>("audio"), variant<1>("notes"));
}

struct Record
{
    base::Uuid id;
    std::optional<std::string> name;
    std::uint8_t color = 0;
    std::vector<Content> contents;
    std::map<base::Uuid, Level> levels;
    std::map<std::string, bool> flags;
    std::optional<Request> request;
    std::optional<Channel> channel;
    double position = 0;
    friend bool operator==(const Record&, const Record&) = default;
};
constexpr auto json_record(std::type_identity<Record>)
{
    using base::json::field;
    return base::json::record<Record>("Record", field<&Record::id>("id"), field<&Record::name>("name"),
                                      field<&Record::color>("color"), field<&Record::contents>("contents"),
                                      field<&Record::levels>("levels"), field<&Record::flags>("flags"),
                                      field<&Record::request>("request"), field<&Record::channel>("channel"),
                                      field<&Record::position>("position"));
}

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

// What reads must survive a write and a second read unchanged (unless it holds a non-finite number, which
// stored files refuse to write).
void check_round_trip(const Record& record)
{
    auto pretty = base::json::write_pretty(record);
    if (!pretty.ok())
        return;
    auto again = base::json::read_text<Record>(*pretty);
    expect(again.ok() && *again == record);
    auto tree = base::json::parse_value(*pretty);
    expect(tree.ok());
    auto from_tree = base::json::read_tree<Record>(*tree, base::json::Flavour::document);
    expect(from_tree.ok() && *from_tree == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    base::json::Reader reader(text);
    bool skipped = reader.skip().ok() && reader.finish().ok();

    auto tree = base::json::parse_value(text);
    expect(tree.ok() == skipped);
    if (tree.ok())
        for (auto flavour :
             {base::json::Flavour::document, base::json::Flavour::direct, base::json::Flavour::buffered})
            (void)base::json::read_tree<Record>(*tree, flavour).ok();

    auto record = base::json::read_text<Record>(text);
    if (record.ok())
        check_round_trip(*record);
    return 0;
}
