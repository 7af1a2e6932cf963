#pragma once
// The mutations that act on the project as a whole: saving it elsewhere, its assets' files, a transaction of
// further mutations, the document's sample rate and context values, and a folder's expansion in the tree
// view. Paths are taken as sent, relative and empty ones included: the workspace resolves them. Any thread;
// tables are constants.

#include "backend/src/protocol/request/clip_values.h"
#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace backend::protocol::project_mutation
{

struct ProjectMutation;

struct SaveAs
{
    std::filesystem::path path;
    friend bool operator==(const SaveAs&, const SaveAs&) = default;
};

// The id is chosen by the sender; whether it is free is the dispatch's to decide.
struct ImportAsset
{
    corvane::document::AssetId id;
    std::filesystem::path path;
    friend bool operator==(const ImportAsset&, const ImportAsset&) = default;
};

struct ReloadAsset
{
    corvane::document::AssetId id;
    friend bool operator==(const ReloadAsset&, const ReloadAsset&) = default;
};

// Any mutation may stand in the list, another transaction included; which ones a transaction may hold is the
// dispatch's to decide.
struct Transaction
{
    std::string description;
    std::vector<ProjectMutation> mutations;
    friend bool operator==(const Transaction&, const Transaction&) = default;
};

struct DocumentSetSampleRate
{
    request::SampleRate sample_rate = request::SampleRate::hz_48000;
    friend bool operator==(const DocumentSetSampleRate&, const DocumentSetSampleRate&) = default;
};

struct DocumentSetContextValue
{
    corvane::document::clip::context::ContextKind context =
        corvane::document::clip::context::ContextKind::tempo;
    corvane::document::ScalarValue value = corvane::document::ScalarValue::boolean(false);
    friend bool operator==(const DocumentSetContextValue&, const DocumentSetContextValue&) = default;
};

// A setting of the project's view state, not of the document.
struct SetFolderExpansion
{
    corvane::document::FolderId folder;
    bool expanded = false;
    friend bool operator==(const SetFolderExpansion&, const SetFolderExpansion&) = default;
};

// The codec of a transaction's list: each element a whole mutation read by deserialize_project_mutation, so
// that the mutation type's reading recurses through a function rather than through its own table.
struct MutationList
{
    static base::Result<void> read(base::json::Source& source, std::vector<ProjectMutation>& out);
    static void write(base::json::Writer& writer, const std::vector<ProjectMutation>& mutations);
};

constexpr auto json_record(std::type_identity<SaveAs>)
{
    return base::json::record<SaveAs>("SaveAs", base::json::field<&SaveAs::path>("path"));
}

constexpr auto json_record(std::type_identity<ImportAsset>)
{
    using base::json::field;
    using R = ImportAsset;
    return base::json::record<R>("ImportAsset", field<&R::id, request::RequestId>("id"),
                                 field<&R::path>("path"));
}

constexpr auto json_record(std::type_identity<ReloadAsset>)
{
    using R = ReloadAsset;
    return base::json::record<R>("ReloadAsset", base::json::field<&R::id, request::RequestId>("id"));
}

constexpr auto json_record(std::type_identity<Transaction>)
{
    using base::json::field;
    using R = Transaction;
    return base::json::record<R>("Transaction", field<&R::description>("description"),
                                 field<&R::mutations, MutationList>("mutations"));
}

constexpr auto json_record(std::type_identity<DocumentSetSampleRate>)
{
    using R = DocumentSetSampleRate;
    return base::json::record<R>("DocumentSetSampleRate", base::json::field<&R::sample_rate>("sample_rate"));
}

constexpr auto json_record(std::type_identity<DocumentSetContextValue>)
{
    using base::json::field;
    using R = DocumentSetContextValue;
    return base::json::record<R>("DocumentSetContextValue", field<&R::context>("context"),
                                 field<&R::value>("value"));
}

constexpr auto json_record(std::type_identity<SetFolderExpansion>)
{
    using base::json::field;
    using R = SetFolderExpansion;
    return base::json::record<R>("SetFolderExpansion", field<&R::folder, request::RequestId>("folder"),
                                 field<&R::expanded>("expanded"));
}

} // namespace backend::protocol::project_mutation
