// The demo project as the application opens it: every clip the tool adds, its asset copied into the project,
// and a build that compiles.

#include "backend/src/workspace/workspace.h"
#include "backend/tests/support/temp_dir.h"
#include "bridge/tools/demo_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace tools_demo_project_test
{

namespace fs = std::filesystem;
namespace cd = corvane::document;
namespace ws = backend::workspace;
using bridge::tools::write_demo_project;

TEST(DemoProject, OpensWithItsThreeClipsAndBuilds)
{
    backend_test::TempDir root;
    // This folder does not exist yet, so the tool has to create it itself; the second test covers
    // a folder that exists and holds a file.
    const fs::path folder = root.path() / "demo-project";
    ASSERT_TRUE(write_demo_project(folder).ok());

    ws::Workspace workspace;
    const backend::protocol::ProjectId id = backend::protocol::ProjectId::new_v4();
    auto opened =
        workspace.apply({ws::WorkspaceRequest::OpenProject{folder, id}}, backend::settings::Settings{});
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    // Dereferenced without a null check because the open was asserted to succeed under this `id`.
    // The reference, and the clip pointers taken from it below, point into the workspace, which is
    // not changed again.
    const auto& project = *workspace.find(id);
    EXPECT_EQ(project.document.name, "Demo");
    EXPECT_TRUE(project.build.build.has_value());
    // A freshly opened demo has nothing to save, so closing it at once should lose no changes.
    EXPECT_FALSE(project.is_dirty());

    std::map<std::string, const cd::clip::Clip*> clips;
    std::map<cd::ClipId, std::string> names;
    for (const auto& [clip_id, clip] : project.document.clips)
    {
        // Clips are keyed by name, with an unnamed one under the empty text. Two clips sharing a
        // name would fall into one entry, so the count of 3 below also shows that the names
        // differ.
        clips[clip.name.value_or("")] = &clip;
        names[clip_id] = clip.name.value_or("");
    }
    ASSERT_EQ(clips.size(), 3u);
    // Asserted before the lookups below, since `operator[]` would insert a null pointer for a
    // missing name and the test would then follow it.
    ASSERT_TRUE(clips.contains("Sine") && clips.contains("Phrase") && clips.contains("Both"));

    const auto* audio = std::get_if<cd::clip::core::audio::AudioCore>(&clips["Sine"]->core.value());
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(fs::is_directory(folder / "assets"));
    EXPECT_FALSE(fs::is_empty(folder / "assets"));

    const cd::clip::Clip& phrase = *clips["Phrase"];
    const auto* notes = std::get_if<cd::clip::core::notes::NotesCore>(&phrase.core.value());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->notes().size(), 4u);
    // The mixer's outputs hold channel ids, so the first one is looked up to reach the channel and
    // its steps; the lookup gives null for an id with no channel.
    const cd::clip::mixer::MixerChannel* output = phrase.mixer.channel(phrase.mixer.outputs.front());
    ASSERT_NE(output, nullptr);
    ASSERT_FALSE(output->steps.empty());
    const auto* synth = output->steps.front().kind.as_device();
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->kind(), cd::clip::mixer::device::DeviceKind::subtractive);

    const auto* stack = std::get_if<cd::clip::core::stack::StackCore>(&clips["Both"]->core.value());
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->layers.size(), 2u);
    // A layer names an instance, the instance names a clip by id, and `names` turns that id into
    // text. The layers are compared in order, so Phrase before Sine would fail.
    std::vector<std::string> played;
    for (const cd::InstanceId& layer : stack->layers)
        played.push_back(names[clips["Both"]->instances.at(layer).clip]);
    EXPECT_EQ(played, (std::vector<std::string>{"Sine", "Phrase"}));
    // Each layer's output feeds the stack's mixer.
    EXPECT_FALSE(clips["Both"]->mixer.outputs.empty());
}

TEST(DemoProject, RefusesAFolderThatHoldsSomething)
{
    backend_test::TempDir root;
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the tool looks at the folder.
    std::ofstream(root.path() / "notes.txt") << "mine";
    base::Result<void> written = write_demo_project(root.path());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "the folder is not empty: " + root.path().string());
    // One entry left means that the refusal came before anything was written: `notes.txt` is still
    // the only thing there.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

} // namespace tools_demo_project_test
