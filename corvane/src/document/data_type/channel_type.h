#pragma once
// The document's type of a signal that flows between clips and through mixer channels, with its Tarnel type.
// Plain values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tarnel::data_type
{
class Ty;
}

namespace corvane::document
{
class DebugWriter;
}

namespace corvane::document::data_type
{

enum class ChannelLayout : std::uint8_t
{
    mono,
    stereo,
};

// Audio of a layout, or notes.
class ChannelType
{
public:
    static constexpr ChannelType audio(ChannelLayout layout) noexcept
    {
        return ChannelType(layout == ChannelLayout::mono ? mono_code : stereo_code);
    }
    static constexpr ChannelType notes() noexcept { return ChannelType(notes_code); }
    // The type of a byte code (mono audio 0, stereo audio 1, notes 2); none for another byte.
    static constexpr std::optional<ChannelType> from_code(std::uint8_t code) noexcept
    {
        if (code > notes_code)
            return std::nullopt;
        return ChannelType(code);
    }

    constexpr std::uint8_t code() const noexcept { return code_; }
    constexpr bool is_audio() const noexcept { return code_ != notes_code; }
    constexpr bool is_notes() const noexcept { return code_ == notes_code; }
    // The layout of audio; none for notes.
    constexpr std::optional<ChannelLayout> layout() const noexcept
    {
        if (!is_audio())
            return std::nullopt;
        return code_ == mono_code ? ChannelLayout::mono : ChannelLayout::stereo;
    }

    // "mono audio", "stereo audio", "notes".
    std::string_view text() const noexcept;

    // Mono audio: one F32 leaf; stereo audio: one F32 leaf two wide; notes: a tuple of I32, I64, F32, F32
    // leaves, each one wide.
    tarnel::data_type::Ty to_tarnel_type() const;

    friend constexpr bool operator==(ChannelType, ChannelType) = default;

private:
    static constexpr std::uint8_t mono_code = 0;
    static constexpr std::uint8_t stereo_code = 1;
    static constexpr std::uint8_t notes_code = 2;

    constexpr explicit ChannelType(std::uint8_t code) noexcept : code_(code) {}

    std::uint8_t code_;
};

// "Mono", "Stereo".
void write_debug(DebugWriter& writer, ChannelLayout layout);
// "Audio(Mono)", "Audio(Stereo)", "Notes".
void write_debug(DebugWriter& writer, ChannelType type);

} // namespace corvane::document::data_type

template <> struct std::hash<corvane::document::data_type::ChannelType>
{
    std::size_t operator()(corvane::document::data_type::ChannelType type) const noexcept
    {
        return type.code();
    }
};
