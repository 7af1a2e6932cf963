#pragma once
// What the workspace tests share: project ids by number, a project folder written by the storage writer, and
// the workspace's own log lines with each id written as its number. Test thread.

#include "backend/src/workspace/workspace.h"
#include "backend/tests/support/log_sinks.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/save.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace workspace_support
{

inline backend::protocol::ProjectId project_id(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = n;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return backend::protocol::ProjectId{base::Uuid(bytes)};
}

// The folder with the document's files, made when missing.
inline void write_project(const std::filesystem::path& folder, const corvane::document::Document& document)
{
    auto written = corvane::document::storage::write_bundle(folder, document.collect_for_save(),
                                                            {"workspace tests", "1"});
    ASSERT_TRUE(written.ok()) << written.error().message();
}

// The document a fresh folder holds: empty but for the tempo every read document has.
inline corvane::document::Document small_document(std::string name)
{
    corvane::document::Document document = corvane::document::Document::new_with_fresh_id(44100);
    document.name = std::move(name);
    document.context_values.emplace(corvane::document::clip::context::ContextKind::tempo,
                                    corvane::document::ScalarValue::decimal(100.0f));
    return document;
}

// The lines logged to `target`, ids 1 to 9 written as their number.
inline std::vector<std::string> lines_of(const std::vector<backend_test::LoggedRecord>& records,
                                         std::string_view target)
{
    std::vector<std::string> lines;
    for (const backend_test::LoggedRecord& record : records)
    {
        if (record.target != target)
            continue;
        std::string line = record.message;
        for (std::uint8_t n = 1; n <= 9; ++n)
        {
            const std::string id = project_id(n).to_string();
            for (std::size_t at = line.find(id); at != std::string::npos; at = line.find(id))
                line.replace(at, id.size(), std::to_string(n));
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace workspace_support
