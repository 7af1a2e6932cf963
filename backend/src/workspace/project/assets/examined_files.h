#pragma once
// What the background asset-file check found in a project's assets folder, as it hands it to the state thread
// (and as an asset reload hands over the file it just read). Plain values, moved between threads.

#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

namespace backend::workspace::project::assets
{

// The finding for one asset's file. File times are compared exactly: any other time is a changed file.
struct ExaminedAssetFile
{
    // The metadata and the whole content were read.
    struct Read
    {
        std::uint64_t size = 0;
        std::filesystem::file_time_type modified;
        corvane::document::asset::ContentHash hash;
        friend bool operator==(const Read&, const Read&) = default;
    };
    // The metadata was read but hashing the content failed.
    struct Unreadable
    {
        std::uint64_t size = 0;
        std::filesystem::file_time_type modified;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    // The metadata could not be read.
    struct Missing
    {
        friend bool operator==(const Missing&, const Missing&) = default;
    };

    corvane::document::AssetId asset;
    std::variant<Read, Unreadable, Missing> outcome;

    friend bool operator==(const ExaminedAssetFile&, const ExaminedAssetFile&) = default;
};

// Findings are recorded only against a project whose folder is still `folder`.
struct ExaminedFiles
{
    std::filesystem::path folder;
    std::vector<ExaminedAssetFile> files;

    friend bool operator==(const ExaminedFiles&, const ExaminedFiles&) = default;
};

} // namespace backend::workspace::project::assets
