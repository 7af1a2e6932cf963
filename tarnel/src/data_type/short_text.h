#pragma once
// A short text held inline: the text and debug forms of data types and scalars. Formatting one allocates
// nothing, so any thread may print these, the audio thread's fatal stops included.

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnel::data_type
{

class ShortText
{
public:
    // Room for the longest form printed here (a float scalar's debug form is at most 30 characters).
    static constexpr std::size_t capacity = 63;

    constexpr ShortText() noexcept = default;

    // Appends as much of `text` as fits; the forms printed here always fit.
    constexpr void append(std::string_view text) noexcept
    {
        for (char c : text)
        {
            if (length_ == capacity)
                return;
            chars_[length_++] = c;
        }
        chars_[length_] = '\0';
    }

    constexpr std::string_view view() const noexcept { return {chars_.data(), length_}; }
    // Null-terminated, for printf-style stops.
    constexpr const char* c_str() const noexcept { return chars_.data(); }
    constexpr std::size_t size() const noexcept { return length_; }
    std::string str() const { return std::string(view()); }

    constexpr operator std::string_view() const noexcept { return view(); }

    friend constexpr bool operator==(const ShortText& a, const ShortText& b) noexcept
    {
        return a.view() == b.view();
    }
    friend constexpr bool operator==(const ShortText& a, std::string_view b) noexcept
    {
        return a.view() == b;
    }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& text) { return out << text.view(); }

private:
    std::array<char, capacity + 1> chars_{};
    std::size_t length_ = 0;
};

} // namespace tarnel::data_type
