#pragma once
// What the project tests share: a project over a document whose builds cost nothing, so that tests of the
// history pay no compile. Test thread.

#include "backend/src/workspace/project/project.h"
#include "corvane/src/build/build.h"

#include <utility>

namespace project_support
{

// A successful build of nothing: the project keeps a build and counts generations, but compiles no clip.
inline base::Result<corvane::build::Build, corvane::build::BuildError>
empty_build(const corvane::document::Document&, corvane::build::BuildState&)
{
    return corvane::build::Build{};
}

inline backend::workspace::project::Project
unsaved_project(corvane::document::Document document,
                backend::workspace::project::build::CompileDocument compile = &empty_build)
{
    using backend::workspace::project::ProjectLocation;
    backend::workspace::project::Project project;
    project.location = ProjectLocation{ProjectLocation::Unsaved{}};
    project.document = std::move(document);
    project.build = backend::workspace::project::build::rebuild_after_open(project.document, compile);
    return project;
}

} // namespace project_support
