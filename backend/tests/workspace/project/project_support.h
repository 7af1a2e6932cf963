#pragma once
// What the project tests share: a project over a document whose builds cost nothing, so that tests of the
// history pay no compile, and the edits they step through. Test thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/project.h"
#include "corvane/src/build/build.h"

#include <string>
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

// Document-level edits the history tests step through.
inline backend::workspace::project::document::DocumentEdit set_name(std::string name)
{
    using backend::workspace::project::document::DocumentEdit;
    return DocumentEdit{DocumentEdit::SetName{std::move(name)}};
}

inline backend::workspace::project::document::DocumentEdit set_description(std::string description)
{
    using backend::workspace::project::document::DocumentEdit;
    return DocumentEdit{DocumentEdit::SetDescription{std::move(description)}};
}

inline backend::workspace::project::document::DocumentEdit set_tempo(float bpm)
{
    using backend::workspace::project::document::DocumentEdit;
    namespace cd = corvane::document;
    return DocumentEdit{
        DocumentEdit::SetContextValue{cd::clip::context::ContextKind::tempo, cd::ScalarValue::decimal(bpm)}};
}

inline backend::workspace::project::document::DocumentEdit remove_folder(corvane::document::FolderId id)
{
    using backend::workspace::project::document::DocumentEdit;
    return DocumentEdit{DocumentEdit::RemoveFolder{id}};
}

} // namespace project_support
