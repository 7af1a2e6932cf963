#pragma once
// The short text identifiers that cores, outputs, modulators and devices give their inputs, outputs and
// parameters: UTF-8 held inline with a one-byte length, never on the heap. Plain values, any thread.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::document
{

class DebugWriter;

// Stops with "a compiled-in <name> holds at most <capacity> bytes: \"<text>\"".
[[noreturn]] void stop_text_id_too_long(std::string_view name, std::size_t capacity,
                                        std::string_view text) noexcept;

// `Tag` gives the type's name (`Tag::name`) and its capacity in bytes (`Tag::capacity`, at most 255).
template <class Tag> class TextId
{
public:
    static constexpr std::size_t capacity = Tag::capacity;
    static_assert(capacity <= 255, "the length is one byte");

    constexpr TextId() noexcept = default;

    // A text from a file or a request: none when it does not fit, never cut short.
    static constexpr std::optional<TextId> from_text(std::string_view text) noexcept
    {
        if (text.size() > capacity)
            return std::nullopt;
        return TextId(text);
    }

    // A name of the program's own vocabulary; one that does not fit is a broken compiled-in table and stops
    // the program.
    static constexpr TextId checked(std::string_view text) noexcept
    {
        if (text.size() > capacity)
            stop_text_id_too_long(Tag::name, capacity, text);
        return TextId(text);
    }

    constexpr std::string_view view() const noexcept { return {bytes_.data(), length_}; }
    std::string to_string() const { return std::string(view()); }
    constexpr std::size_t size() const noexcept { return length_; }
    constexpr bool empty() const noexcept { return length_ == 0; }

    friend constexpr bool operator==(const TextId& a, const TextId& b) noexcept
    {
        return a.view() == b.view();
    }
    // Byte by byte as unsigned numbers, a prefix before the longer text.
    friend constexpr std::strong_ordering operator<=>(const TextId& a, const TextId& b) noexcept
    {
        return a.view().compare(b.view()) <=> 0;
    }

private:
    constexpr explicit TextId(std::string_view text) noexcept
        : length_(static_cast<std::uint8_t>(text.size()))
    {
        std::copy(text.begin(), text.end(), bytes_.begin());
    }

    std::array<char, capacity> bytes_{};
    std::uint8_t length_ = 0;
};

struct CoreInputIdTag
{
    static constexpr std::string_view name = "CoreInputId";
    // "enabled:" and a 36-character instance id take 44 of these.
    static constexpr std::size_t capacity = 47;
};
struct OutputIdTag
{
    static constexpr std::string_view name = "OutputId";
    static constexpr std::size_t capacity = 47;
};
struct ModulatorParamIdTag
{
    static constexpr std::string_view name = "ModulatorParamId";
    static constexpr std::size_t capacity = 31;
};
struct DeviceParamIdTag
{
    static constexpr std::string_view name = "DeviceParamId";
    static constexpr std::size_t capacity = 31;
};

using CoreInputId = TextId<CoreInputIdTag>;
using OutputId = TextId<OutputIdTag>;
using ModulatorParamId = TextId<ModulatorParamIdTag>;
using DeviceParamId = TextId<DeviceParamIdTag>;

// "CoreInputId(\"bpm\")": the name and the text as a quoted, escaped literal.
void write_text_id_debug(DebugWriter& writer, std::string_view name, std::string_view text);

template <class Tag> void write_debug(DebugWriter& writer, const TextId<Tag>& id)
{
    write_text_id_debug(writer, Tag::name, id.view());
}

} // namespace corvane::document

template <class Tag> struct std::hash<corvane::document::TextId<Tag>>
{
    std::size_t operator()(const corvane::document::TextId<Tag>& id) const noexcept
    {
        return std::hash<std::string_view>{}(id.view());
    }
};
