#pragma once
// Fuzz build only (forced in by scripts/fuzz-json): clang 14 lacks the builtin that libstdc++ 12 needs for
// std::source_location, so the stop gets a minimal one (file and line). The normal build never sees this.

#include <cstdint>

#if defined(__clang__) && !__has_builtin(__builtin_source_location)
namespace std
{
struct source_location
{
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        source_location location;
        location.file_ = file;
        location.function_ = function;
        location.line_ = line;
        return location;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return 0; }

    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
};
} // namespace std
#endif
