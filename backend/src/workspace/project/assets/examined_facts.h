#pragma once
// What the asset-file check last confirmed about one asset's file in the project folder, as the project keeps
// it: the file's facts without its hash. Plain value; state thread.

#include <cstdint>
#include <filesystem>
#include <variant>

namespace backend::workspace::project::assets
{

struct ExaminedFacts
{
    // The file's metadata could not be read.
    struct Missing
    {
        friend bool operator==(const Missing&, const Missing&) = default;
    };
    // Its content could not be hashed.
    struct Unreadable
    {
        std::uint64_t size = 0;
        std::filesystem::file_time_type modified;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    struct Read
    {
        std::uint64_t size = 0;
        std::filesystem::file_time_type modified;
        friend bool operator==(const Read&, const Read&) = default;
    };

    std::variant<Missing, Unreadable, Read> value;

    friend bool operator==(const ExaminedFacts&, const ExaminedFacts&) = default;
};

} // namespace backend::workspace::project::assets
