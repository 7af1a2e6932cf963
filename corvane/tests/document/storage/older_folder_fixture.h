#pragma once
// The hand-written project folders of versions 2 to 13 in older_folders/v<version>: "document.json", the clip
// list, assets, tree and two clip files each (A in object form, B in array form, B placed in a folder). For
// the readers' tests and the upgrades' tests. One test thread.

#include "corvane/tests/document/storage/fake_folder.h"

#include <string>

namespace corvane_test
{

// The folder on disk.
std::string older_folder_path(int version);
// Every file of the folder, by its name relative to the folder.
FakeFolder older_folder(int version);

inline const std::string older_clip_a = "c1000000-0000-4000-8000-000000000001";
inline const std::string older_clip_b = "c2000000-0000-4000-8000-000000000001";
inline const std::string older_file_a = "clips/" + older_clip_a + ".json";
inline const std::string older_file_b = "clips/" + older_clip_b + ".json";
inline const std::string older_asset = "a1000000-0000-4000-8000-000000000001";
inline const std::string older_instance = "b1000000-0000-4000-8000-000000000001";
inline const std::string older_channel = "31000000-0000-4000-8000-000000000001";
inline const std::string older_modulator = "21000000-0000-4000-8000-000000000001";
inline const std::string older_input = "11000000-0000-4000-8000-000000000001";
inline const std::string older_folder_id = "f1000000-0000-4000-8000-000000000001";
inline const std::string older_row_a = "e1000000-0000-4000-8000-000000000001";
inline const std::string older_row_b = "e2000000-0000-4000-8000-000000000001";

// What each fixture's values hold, written apart from the fixture files, as the texts the records' own
// readers take.
struct OlderClipTexts
{
    std::string core;
    std::string core_input_values;
    std::string instances;
    std::string patch;
    std::string inputs;
    std::string modulators;
    std::string mixer;
    std::string connections;
};
OlderClipTexts older_texts_a(int version);
OlderClipTexts older_texts_b(int version);
std::string older_assets_text(int version);
std::string older_tree_text(int version);

} // namespace corvane_test
