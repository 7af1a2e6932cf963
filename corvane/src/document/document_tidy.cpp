// The last stage of opening a project: the stored document, brought to the current version, becomes the live
// one. What the model cannot repair refuses the read; what it must not hold is dropped with a warning; texts
// are trimmed with a note. Logged repairs come out sorted, so that one file always logs the same lines.
// Control thread.

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/document_tidy_steps.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/tidy.h"
#include "corvane/src/document/storage/upgrade/upgrade.h"
#include "corvane/src/document/whitespace.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

namespace corvane::document
{

namespace
{

namespace records = storage::records;
using storage::DocumentLoadError;
using storage::tidy_log_target;

// Builds the live document from a stored one in a fixed order. tidy_after_read upgrades the stored
// form and hands it to tidy_current, which fills a new Document with the context values, tree,
// assets and clips, then the texts and header values. The first refusal returns its error and
// discards the partly filled document. What tidy_clips records in the findings serves the two
// passes that run over the finished clip map at the end. The stored parts are moved out along the
// way, so the stored document is of no use afterwards.
base::Result<clip::context::ContextValues, ContextValuesError>
tidy_context_values(const std::map<records::ContextKindV11, records::InputValueV8>& stored)
{
    using clip::context::ContextKind;
    auto tempo = stored.find(records::ContextKindV11::tempo);
    if (tempo == stored.end())
        return base::fail(ContextValuesError{ContextValuesError::Missing{ContextKind::tempo}});
    // Only a stored float counts as a tempo: an integer 120 is refused as WrongKind with found
    // integer, not converted to 120.0.
    const float* value = std::get_if<float>(&tempo->second);
    if (value == nullptr)
    {
        ValueKind found = std::holds_alternative<bool>(tempo->second) ? ValueKind::bool_ : ValueKind::integer;
        return base::fail(
            ContextValuesError{ContextValuesError::WrongKind{ContextKind::tempo, ValueKind::decimal, found}});
    }
    // A tempo outside the range refuses the whole read; it is not clamped.
    if (auto refused = tempo_out_of_range(ContextKind::tempo, *value))
        return base::fail(std::move(*refused));
    // The result holds the tempo alone, as the document's invariant demands; other stored kinds
    // are not carried over.
    return clip::context::ContextValues{{ContextKind::tempo, ScalarValue::decimal(*value)}};
}

asset::AudioAssetMeta live_meta(records::AudioAssetMetaV9 stored)
{
    std::optional<asset::SampleFormat> format;
    // The cast carries the stored number over as it is, so the stored and live formats must agree
    // in their numbering; renumbering one side alone would change the format of existing assets
    // without an error.
    if (stored.sample_format)
        format = static_cast<asset::SampleFormat>(*stored.sample_format);
    // The values are matched to the fields by position. Every layout other than mono becomes
    // stereo.
    return asset::AudioAssetMeta{std::move(stored.container),
                                 std::move(stored.codec),
                                 format,
                                 stored.bits_per_sample,
                                 stored.sample_rate,
                                 stored.channel_layout == records::ChannelLayoutV8::mono
                                     ? data_type::ChannelLayout::mono
                                     : data_type::ChannelLayout::stereo,
                                 stored.duration_frames};
}

base::Result<void, DocumentLoadError> insert_assets(asset::AssetRegistry& registry,
                                                    std::map<AssetId, records::AssetEntryV9> stored)
{
    // The map yields ascending ids, so with several bad hashes the one with the smallest id is
    // reported. Assets inserted before it stay in the registry, which the caller then discards
    // with the document.
    for (auto& [id, entry] : stored)
    {
        auto hash = asset::ContentHash::from_hex(entry.content_hash);
        if (!hash)
            return base::fail(
                DocumentLoadError{DocumentLoadError::InvalidContentHash{id, std::move(hash).error()}});
        auto path = asset::BundlePath::from_text(entry.path);
        // A bad path at this point is a broken assumption of the program, not a load error,
        // because an earlier stage has normalised it.
        base::check(path.ok(), "reading normalises an asset's bundle path");
        // The two stored parts add up to one time: 5 seconds and 250000000 nanoseconds give 5.25
        // seconds.
        asset::Timestamp imported_at{std::chrono::seconds(entry.imported_at.seconds) +
                                     std::chrono::nanoseconds(entry.imported_at.nanoseconds)};
        registry.insert(
            id, asset::AssetEntry{std::move(*path), std::move(entry.original_filename), imported_at, *hash,
                                  entry.file_size_bytes,
                                  live_meta(std::move(std::get<records::AudioAssetMetaV9>(entry.kind)))});
    }
    return {};
}

// Builds one log value from the list: the texts a and b come out quoted, separated by a comma and
// a space, within brackets; an empty list gives [].
std::string list_text(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        if (i > 0)
            out += ", ";
        append_quoted(out, texts[i]);
    }
    out += "]";
    return out;
}

std::vector<std::string> tidy_authors(std::vector<std::string> read)
{
    // The list is passed without a move, because the comparison and the log line below still need
    // the texts as they were read.
    std::vector<std::string> tidied = tidy_whitespace_list(read);
    if (tidied != read)
        base::log::info(tidy_log_target, "Tidied whitespace in a read list",
                        {{"field", "author"}, {"was", list_text(read)}});
    return tidied;
}

base::Result<Document, DocumentLoadError> tidy_current(records::StoredDocumentV14& stored)
{
    Document document;
    auto context_values = tidy_context_values(stored.meta.context_values);
    if (!context_values)
        return base::fail(
            DocumentLoadError{DocumentLoadError::InvalidContextValues{std::move(context_values).error()}});
    document.context_values = std::move(*context_values);

    // The tree is built without a look at the clips, which are still empty here, so an entry
    // naming a clip the document lacks stays in for the validation to report.
    storage::build_clip_tree_from_stored(document.clip_tree, std::move(stored.clip_tree.entries),
                                         std::nullopt);

    if (auto inserted = insert_assets(document.assets, std::move(stored.assets)); !inserted)
        return base::fail(std::move(inserted).error());

    ClipFindings findings;
    if (auto clips = tidy_clips(document.clips, std::move(stored.clips), findings); !clips)
        return base::fail(std::move(clips).error());

    // The project's own texts are tidied after the last step that can refuse, so a refused file
    // logs no notes about them.
    document.name = storage::tidy_read_text("project title", std::move(stored.meta.name));
    document.authors = tidy_authors(std::move(stored.meta.authors));
    document.description = storage::tidy_read_text("project description", std::move(stored.meta.description));
    document.id = stored.meta.id;
    document.sample_rate = stored.meta.sample_rate;

    // These passes edit the clips in place and need every clip in the map together with the
    // findings tidy_clips gathered, so they cannot move ahead of it.
    drop_dangling_modulations(document.clips, findings);
    bring_numbers_into_range(document.clips, findings.non_finite);
    return document;
}

} // namespace

base::Result<Document, DocumentLoadError> Document::tidy_after_read(records::StoredDocument stored)
{
    storage::upgrade::FreshIds ids;
    auto current = storage::upgrade::upgrade(std::move(stored), ids);
    if (!current)
        return base::fail(std::move(current).error());
    // tidy_current empties the upgraded document by moving from it, which is fine as it ends with
    // this call.
    return tidy_current(*current);
}

} // namespace corvane::document
