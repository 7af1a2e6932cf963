/*
 * Finds the fixture folders on disk, loads them into a FakeFolder, and writes out as JSON text
 * what their clips, assets and tree hold. The version number picks the form of each part, so one
 * set of values appears in every stored form from version 2 to 13. The texts refer to each other
 * by the shared ids: clip B's instance points at clip A, and the tree places both clips.
 */
#include "corvane/tests/document/storage/older_folder_fixture.h"

#include "base/testing/fixture_dirs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane_test
{

std::string older_folder_path(int version)
{
    return vessik_testing::test_dir() + "/document/storage/older_folders/v" + std::to_string(version);
}

// Copies the folder into memory so that a test can change or break files without touching the
// fixtures on disk. A folder that doesn't exist makes the iterator throw.
FakeFolder older_folder(int version)
{
    const std::filesystem::path root = older_folder_path(version);
    FakeFolder folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        // Binary, so that line endings stay as stored and the positions in parse errors don't
        // depend on the platform.
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        // generic_string gives forward slashes on every platform, so the names match older_file_a
        // and older_file_b.
        folder.add(entry.path().lexically_relative(root).generic_string(), bytes.str());
    }
    return folder;
}

} // namespace corvane_test

namespace corvane_test
{

namespace
{

// Adds no escaping, which is enough for the ids it is used on.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const std::string lfo = R"({"lfo":{"frequency":2,"bipolar":true}})";

} // namespace

// Fills both the patch and the separate inputs and modulators, whatever the version; the caller
// takes the ones its clip record has. The same modulator appears in both forms.
OlderClipTexts older_texts_a(int version)
{
    const std::string range = R"({"head_start":0,"body_start":0,"tail_start":48000,"tail_end":48000})";
    // The asset's load mode is stored from version 3 on; version 2 leaves the key out.
    const std::string load = version >= 3 ? R"(,"load":"in_memory")" : "";
    const std::string input_type = version <= 7 ? R"("audio_stereo")" : R"({"audio":"stereo"})";
    const std::string outputs = "[[" + quoted(older_channel) + R"(,{"core_output":"main"}]])";
    OlderClipTexts texts;
    texts.core = R"({"audio":{"asset_id":)" + quoted(older_asset) + R"(,"range":)" + range + load + "}}";
    // The same 0.5 is tagged "number" up to version 7 and "decimal" from version 8.
    texts.core_input_values = version <= 7 ? R"({"gain":{"number":0.5}})" : R"({"gain":{"decimal":0.5}})";
    texts.instances = "{}";
    texts.patch = R"({"modulators":{)" + quoted(older_modulator) + R"(:{"name":"Wobble","content":)" + lfo +
                  R"(}},"order":[)" + quoted(older_modulator) + "]}";
    texts.inputs =
        R"([{"id":)" + quoted(older_input) + R"(,"name":"Amount","kind":{"bool":{"default_value":true}}}])";
    texts.modulators = R"([{"id":)" + quoted(older_modulator) + R"(,"name":"Wobble","content":)" + lfo + "}]";
    texts.mixer = R"({"channels":[{"id":)" + quoted(older_channel) + R"(,"name":"Main","input_type":)" +
                  input_type + R"(,"steps":[]}],"outputs":[)" + quoted(older_channel) + "]}";
    // Three forms: versions 2 and 3 have inputs and outputs, 4 to 12 add "bases", and 13 replaces
    // both inputs and bases with "modulations". The outputs stay the same throughout.
    if (version <= 3)
        texts.connections = R"({"inputs":[],"outputs":)" + outputs + "}";
    else if (version <= 12)
        texts.connections = R"({"inputs":[],"bases":[],"outputs":)" + outputs + "}";
    else
        texts.connections = R"({"modulations":[],"outputs":)" + outputs + "}";
    return texts;
}

// A loop whose child is an instance of clip A. The id under "child" has to be the key in the
// instances text, or the loop would name an instance that the clip doesn't hold.
OlderClipTexts older_texts_b(int version)
{
    OlderClipTexts texts;
    texts.core =
        R"({"loop":{"child":)" + quoted(older_instance) + (version >= 12 ? R"(,"mode":"forever"}})" : "}}");
    texts.core_input_values = "{}";
    // From version 8 the instance sets clip A's input to false, against the default of true in
    // clip A's inputs text. Up to version 7 it sets nothing.
    const std::string values = version <= 7 ? "{}" : "{" + quoted(older_input) + R"(:{"bool":false}})";
    texts.instances = "{" + quoted(older_instance) + R"(:{"clip":)" + quoted(older_clip_a) +
                      R"(,"input_values":)" + values + (version >= 11 ? R"(,"context_values":{}}})" : "}}");
    texts.patch = R"({"modulators":{},"order":[]})";
    texts.inputs = "[]";
    texts.modulators = "[]";
    texts.mixer = R"({"channels":[],"outputs":[]})";
    if (version <= 3)
        texts.connections = R"({"inputs":[],"outputs":[]})";
    else if (version <= 12)
        texts.connections = R"({"inputs":[],"bases":[],"outputs":[]})";
    else
        texts.connections = R"({"modulations":[],"outputs":[]})";
    return texts;
}

// Up to version 8 the channel count is stored beside the layout; from version 9 the layout stands
// alone. The other values are the same in every version.
std::string older_assets_text(int version)
{
    const std::string layout =
        version <= 8 ? R"("channels":2,"channel_layout":"stereo")" : R"("channel_layout":"stereo")";
    return "{" + quoted(older_asset) +
           R"(:{"path":"assets/kick.wav","original_filename":"kick.wav","imported_at":"2024-01-02T03:04:05Z",)"
           R"("content_hash":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",)"
           R"("file_size_bytes":1234,"kind":{"audio":{"container":"wav","codec":null,"sample_format":null,)"
           R"("bits_per_sample":16,"sample_rate":44100,)" +
           layout + R"(,"duration_frames":48000}}}})";
}

// Both forms say the same: clip A at the top, then the folder "Drums" holding clip B. Up to
// version 6 each row has its own id in "nodes", and "roots" and "children" refer to those ids.
// From version 7 the entries are nested, clips have no row id, and only the folder keeps its id.
std::string older_tree_text(int version)
{
    if (version <= 6)
        return R"({"nodes":{)" + quoted(older_row_a) + R"(:{"kind":{"clip":)" + quoted(older_clip_a) + "}}," +
               quoted(older_folder_id) + R"(:{"kind":{"folder":{"name":"Drums","children":[)" +
               quoted(older_row_b) + "]}}}," + quoted(older_row_b) + R"(:{"kind":{"clip":)" +
               quoted(older_clip_b) + R"(}}},"roots":[)" + quoted(older_row_a) + "," +
               quoted(older_folder_id) + "]}";
    return R"({"entries":[{"clip":)" + quoted(older_clip_a) + R"(},{"folder":{"id":)" +
           quoted(older_folder_id) + R"(,"name":"Drums","entries":[{"clip":)" + quoted(older_clip_b) +
           "}]}}]}";
}

} // namespace corvane_test
