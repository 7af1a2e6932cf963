// The last stage of opening a project: the stored document, brought to the current version, becomes the live
// one. What the model cannot repair refuses the read; what it must not hold is dropped with a warning; texts
// are trimmed with a note. Logged repairs come out sorted, so that one file always logs the same lines.
// Control thread.

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/document_tidy_numbers.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/tidy.h"
#include "corvane/src/document/whitespace.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>
#include <utility>
#include <variant>

namespace corvane::document
{

namespace
{

namespace records = storage::records;
using storage::DocumentLoadError;
using storage::tidy_log_target;

constexpr float lowest_tempo = 20.0f;
constexpr float highest_tempo = 999.0f;

base::Result<clip::context::ContextValues, ContextValuesError>
tidy_context_values(const std::map<records::ContextKindV11, records::InputValueV8>& stored)
{
    using clip::context::ContextKind;
    auto tempo = stored.find(records::ContextKindV11::tempo);
    if (tempo == stored.end())
        return base::fail(ContextValuesError{ContextValuesError::Missing{ContextKind::tempo}});
    const float* value = std::get_if<float>(&tempo->second);
    if (value == nullptr)
    {
        ValueKind found = std::holds_alternative<bool>(tempo->second) ? ValueKind::bool_ : ValueKind::integer;
        return base::fail(
            ContextValuesError{ContextValuesError::WrongKind{ContextKind::tempo, ValueKind::decimal, found}});
    }
    // Written so that NaN fails too.
    if (!(*value >= lowest_tempo && *value <= highest_tempo))
        return base::fail(ContextValuesError{
            ContextValuesError::OutOfRange{ContextKind::tempo, *value, lowest_tempo, highest_tempo}});
    return clip::context::ContextValues{{ContextKind::tempo, ScalarValue::decimal(*value)}};
}

asset::AudioAssetMeta live_meta(records::AudioAssetMetaV9 stored)
{
    std::optional<asset::SampleFormat> format;
    if (stored.sample_format)
        format = static_cast<asset::SampleFormat>(*stored.sample_format);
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
    for (auto& [id, entry] : stored)
    {
        auto hash = asset::ContentHash::from_hex(entry.content_hash);
        if (!hash)
            return base::fail(
                DocumentLoadError{DocumentLoadError::InvalidContentHash{id, std::move(hash).error()}});
        auto path = asset::BundlePath::from_text(entry.path);
        base::check(path.ok(), "reading normalises an asset's bundle path");
        asset::Timestamp imported_at{std::chrono::seconds(entry.imported_at.seconds) +
                                     std::chrono::nanoseconds(entry.imported_at.nanoseconds)};
        registry.insert(
            id, asset::AssetEntry{std::move(*path), std::move(entry.original_filename), imported_at, *hash,
                                  entry.file_size_bytes,
                                  live_meta(std::move(std::get<records::AudioAssetMetaV9>(entry.kind)))});
    }
    return {};
}

// The refusals that must come before the clip is converted: a channel listed twice cannot be kept without
// losing one, and an instance whose last eight bytes are zero cannot key its voices.
base::Result<void, DocumentLoadError> check_stored_clip(const ClipId& id, const records::ClipV14& stored)
{
    std::unordered_set<ChannelId> channels;
    for (const records::ChannelV14& channel : stored.mixer.channels)
        if (!channels.insert(channel.id).second)
            return base::fail(DocumentLoadError{DocumentLoadError::ChannelPlacedTwice{id, channel.id}});
    for (const auto& [instance, record] : stored.instances)
    {
        const auto& bytes = instance.uuid.bytes();
        if (std::all_of(bytes.begin() + 8, bytes.end(), [](std::uint8_t byte) { return byte == 0; }))
            return base::fail(DocumentLoadError{DocumentLoadError::ZeroInstanceKey{id, instance}});
    }
    return {};
}

// Refuses a core that names an instance its clip lacks or names one twice; then drops the instances it does
// not name, with the routes from their outputs, and what the clip holds for inputs the core does not declare.
base::Result<void, DocumentLoadError> drop_unnamed(const ClipId& id, clip::Clip& clip)
{
    std::unordered_set<InstanceId> named;
    for (const InstanceId& instance : clip.core.named_instances())
    {
        if (!clip.instances.contains(instance))
            return base::fail(DocumentLoadError{DocumentLoadError::InstancePlacement{id, instance, false}});
        if (!named.insert(instance).second)
            return base::fail(DocumentLoadError{DocumentLoadError::InstancePlacement{id, instance, true}});
    }

    std::set<InstanceId> dropped;
    std::erase_if(clip.instances,
                  [&](const auto& entry)
                  {
                      if (named.contains(entry.first))
                          return false;
                      dropped.insert(entry.first);
                      return true;
                  });
    std::erase_if(clip.connections.outputs,
                  [&](const auto& route)
                  {
                      const auto* output =
                          std::get_if<clip::mixer::ChannelSource::InstanceOutput>(&route.first.value);
                      return output != nullptr && dropped.contains(output->instance);
                  });
    for (const InstanceId& instance : dropped)
        base::log::warn(tidy_log_target, "Dropped an instance its clip's core doesn't name",
                        {{"clip", id.to_string()}, {"instance", instance.to_string()}});

    std::vector<CoreInputId> declared_list = clip.core.core_input_ids();
    std::unordered_set<CoreInputId> declared(declared_list.begin(), declared_list.end());
    // Text ids order as byte strings, a prefix first.
    std::set<std::string> undeclared;
    std::erase_if(clip.core_input_values,
                  [&](const auto& entry)
                  {
                      if (declared.contains(entry.first))
                          return false;
                      undeclared.insert(entry.first.to_string());
                      return true;
                  });
    std::erase_if(clip.connections.modulations,
                  [&](const auto& entry)
                  {
                      const auto* core = std::get_if<InputPath::CoreInput>(&entry.first.value);
                      if (core == nullptr || declared.contains(core->input))
                          return false;
                      undeclared.insert(core->input.to_string());
                      return true;
                  });
    for (const std::string& input : undeclared)
        base::log::warn(tidy_log_target, "Dropped what a clip held for a core input its core doesn't declare",
                        {{"clip", id.to_string()}, {"input", input}});
    return {};
}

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
    std::vector<std::string> tidied = tidy_whitespace_list(read);
    if (tidied != read)
        base::log::info(tidy_log_target, "Tidied whitespace in a read list",
                        {{"field", "author"}, {"was", list_text(read)}});
    return tidied;
}

// A target the clip holds, or an input of an instance it holds whose played clip is missing: the whole
// document's validation reports that clip, and the wiring waits for it.
bool keeps_target(const clip::ClipMap& clips, const clip::Clip& clip, const InputPath& target)
{
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&target.value))
    {
        auto instance = clip.instances.find(input->instance);
        if (instance != clip.instances.end() && !clips.contains(instance->second.clip))
            return true;
    }
    return clip::describe_input_target(clips, clip, target).has_value();
}

void drop_dangling_modulations(clip::ClipMap& clips)
{
    std::vector<std::pair<ClipId, InputPath>> dangling;
    for (const auto& [id, clip] : clips)
        for (const auto& [target, modulation] : clip.connections.modulations)
            if (!keeps_target(clips, clip, target))
                dangling.emplace_back(id, target);
    std::sort(dangling.begin(), dangling.end());
    for (const auto& [id, target] : dangling)
    {
        auto clip = clips.find(id);
        base::check(clip != clips.end(), "the clip was just read");
        clip->second.connections.modulations.erase(target);
    }
    for (const auto& [id, target] : dangling)
        base::log::warn(tidy_log_target, "Dropped what a clip wired to a target it no longer holds",
                        {{"clip", id.to_string()}, {"target", debug_text(target)}});
}

base::Result<Document, DocumentLoadError> tidy_current(records::StoredDocumentV14 stored)
{
    Document document;
    auto context_values = tidy_context_values(stored.meta.context_values);
    if (!context_values)
        return base::fail(
            DocumentLoadError{DocumentLoadError::InvalidContextValues{std::move(context_values).error()}});
    document.context_values = std::move(*context_values);

    storage::build_clip_tree_from_stored(document.clip_tree, std::move(stored.clip_tree.entries),
                                         std::nullopt);

    if (auto inserted = insert_assets(document.assets, std::move(stored.assets)); !inserted)
        return base::fail(std::move(inserted).error());

    document.clips.reserve(stored.clips.size());
    for (auto& [id, stored_clip] : stored.clips)
    {
        if (auto checked = check_stored_clip(id, stored_clip); !checked)
            return base::fail(std::move(checked).error());
        clip::Clip clip = clip::Clip::from_stored(std::move(stored_clip));
        if (auto tidied = drop_unnamed(id, clip); !tidied)
            return base::fail(std::move(tidied).error());
        document.clips.insert_or_assign(id, std::move(clip));
    }

    document.name = storage::tidy_read_text("project title", std::move(stored.meta.name));
    document.authors = tidy_authors(std::move(stored.meta.authors));
    document.description = storage::tidy_read_text("project description", std::move(stored.meta.description));
    document.id = stored.meta.id;
    document.sample_rate = stored.meta.sample_rate;

    drop_dangling_modulations(document.clips);
    bring_numbers_into_range(document.clips);
    return document;
}

} // namespace

base::Result<Document, DocumentLoadError> Document::tidy_after_read(records::StoredDocument stored)
{
    // Until the upgrade chain is wired in, only the current version is read.
    auto* current = std::get_if<records::StoredDocumentV14>(&stored);
    base::check(current != nullptr, "the upgrade chain brings a stored document to the current version");
    return tidy_current(std::move(*current));
}

} // namespace corvane::document
