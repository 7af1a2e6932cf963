#pragma once
// The text of every file of a current-version project folder: "document.json", "clips.json", one clip file
// per clip, "clip_tree.json" and "assets.json", pretty with two-space indentation and one closing line feed,
// and the writers of the records nested in them. Writing refuses what would not read back: a number that is
// not finite, folders nested deeper than a project can hold. Any thread; each call owns its writer.

#include "base/src/flat_map.h"
#include "base/src/result.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace base::json
{
class Writer;
}

namespace corvane::document::storage
{

namespace records
{
struct AnyClipCoreV12;
struct AssetEntryV9;
struct ChannelV14;
struct ClipTreeV7;
struct ClipV14;
struct ConnectionsV13;
struct DocumentMetaV13;
struct InputValueV8;
struct LoadModeV3;
struct ModulationSourceKindV11;
struct StoredDocumentV14;
enum class ContextKindV11 : std::uint8_t;
} // namespace records

// The format version this release writes, and the newest it reads.
inline constexpr std::uint32_t current_format_version = 14;

// The application that writes a folder, recorded in "document.json" and never interpreted.
struct Generator
{
    std::string name;
    std::string version;

    friend bool operator==(const Generator&, const Generator&) = default;
};

// Each file's whole text, ending in one line feed, or the first refusal of its writer.
base::Result<std::string> document_json_text(const records::DocumentMetaV13& meta,
                                             const Generator& generator);
base::Result<std::string> clips_json_text(const std::map<ClipId, records::ClipV14>& clips);
base::Result<std::string> clip_file_text(const records::ClipV14& clip);
base::Result<std::string> clip_tree_json_text(const records::ClipTreeV7& tree);
base::Result<std::string>
assets_json_text(const std::map<wobrix::core::AssetId, records::AssetEntryV9>& assets);

// Every file of one folder, so that a save can refuse a document before it touches the disk.
struct FolderTexts
{
    // In ascending clip order.
    std::vector<std::pair<ClipId, std::string>> clip_files;
    std::string clip_tree;
    std::string assets;
    std::string clips;
    std::string document;
};
base::Result<FolderTexts> folder_texts(const records::StoredDocumentV14& document,
                                       const Generator& generator);

// The writers of the nested records, each the write side of its record's codec. Into an object the caller
// opened: the member "core", the member "load" of an audio core, the member "context_values". As a value, the
// writer standing after a member's name or inside an array: connections, a modulation source, a held input
// value, a mixer's channel list (pretty in a clip file, compact for the clipboard: the writer's layout).
void write_clip_core(base::json::Writer& writer, const records::AnyClipCoreV12& core);
void write_load_mode(base::json::Writer& writer, const records::LoadModeV3& load);
void write_context_values(base::json::Writer& writer,
                          const base::FlatMap<records::ContextKindV11, records::InputValueV8>& values);
void write_connections(base::json::Writer& writer, const records::ConnectionsV13& connections);
void write_modulation_source(base::json::Writer& writer, const records::ModulationSourceKindV11& source);
void write_input_value(base::json::Writer& writer, const records::InputValueV8& value);
void write_channels(base::json::Writer& writer, const std::vector<records::ChannelV14>& channels);

} // namespace corvane::document::storage
