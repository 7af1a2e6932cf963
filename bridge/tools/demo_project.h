#pragma once
// A small project for trying the application: a generated one-second sine imported as an asset, an audio
// clip on it, a short phrase of notes played by a subtractive synth, and a stack playing both. Built the way
// the front end builds projects, through the back end's mutations, and saved in the current format.

#include "base/src/result.h"

#include <filesystem>

namespace bridge::tools
{

// Writes the project into `folder`, which must not exist yet or be empty. The calling thread.
base::Result<void> write_demo_project(const std::filesystem::path& folder);

} // namespace bridge::tools
