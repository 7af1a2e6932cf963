#pragma once
// What a dropped or chosen path holds for an audio import: one importable audio file, a folder listed as the
// tree of the importable files below it with the entries the walk could not examine, or nothing importable.
// Reads only the file system and changes nothing, so it runs on any thread, several listings at once; slow
// folders are walked on a query's blocking worker, not the state thread.

#include "backend/src/protocol/answer/query_answer.h"
#include "backend/src/protocol/answer/query_task.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace backend::asset_import
{

// The extensions taken as audio, compared ignoring ASCII case.
inline constexpr std::array<std::string_view, 8> AUDIO_FILE_EXTENSIONS = {"wav", "wave", "flac", "ogg",
                                                                          "oga", "aif",  "aiff", "aifc"};

// The `audio_extensions` answer: the list above in its order.
protocol::answer::QueryAnswer audio_extensions_answer();

// The `audio_import` answer for `path`; a path that is not absolute is refused (`relative_asset_path`).
// Every other failure is part of the answer: an unreadable single path is `unsupported`, an unreadable
// folder or entry a skipped entry.
protocol::answer::QueryResult list_audio_import(const std::filesystem::path& path);

// The folder's tree of importable files, folders and files each in natural order (names that compare equal
// keep the order the folder listed them in); sub-folders holding nothing importable are left out. Entries
// named with a leading "." are passed over, links to folders are not followed, and what could not be
// listed or read is appended to `skipped` in the order the walk meets it.
protocol::answer::AudioFolder list_import_folder(const std::filesystem::path& folder,
                                                 std::vector<protocol::answer::SkippedImportPath>& skipped);

void push_skipped_entry(std::vector<protocol::answer::SkippedImportPath>& skipped,
                        const std::filesystem::path& path, std::string reason);

// A regular file (links followed) with one of the audio extensions whose container the platform decoder
// probes to a default track with audio codec parameters it has a decoder for. Nothing is decoded.
bool is_importable_audio_file(const std::filesystem::path& path);

} // namespace backend::asset_import
