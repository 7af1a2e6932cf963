#pragma once
// Stored documents of the current version for the tests of opening a read project: a header with a valid
// tempo, sequence clips holding and naming instances, an asset entry, and the tidy called on them.

#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/test_ids.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{

inline const std::string storage_target = "corvane::document::storage";

// The text of an identifier whose bytes are all `byte`.
inline std::string text_of(std::uint8_t byte)
{
    return id_of<corvane::document::ClipId>(byte).to_string();
}

// A sequence whose stages name `stages`, holding an instance of `plays` under each id of `held`.
inline corvane::document::storage::records::ClipV14
sequence_clip(std::vector<corvane::document::InstanceId> stages,
              std::vector<corvane::document::InstanceId> held, corvane::document::ClipId plays)
{
    namespace records = corvane::document::storage::records;
    records::ClipV14 clip;
    clip.core = records::SequenceCoreV12{std::move(stages)};
    for (const corvane::document::InstanceId& instance : held)
        clip.instances.emplace(instance, records::InstanceV11{plays, {}, {}});
    return clip;
}

// Named "Song", 48000 Hz, at 120 beats per minute, id of bytes 0x0d; nothing else.
inline corvane::document::storage::records::StoredDocumentV14 stored_document()
{
    namespace records = corvane::document::storage::records;
    records::StoredDocumentV14 stored;
    stored.meta.id = id_of<corvane::document::ClipId>(0x0d).uuid;
    stored.meta.name = "Song";
    stored.meta.sample_rate = 48000;
    stored.meta.context_values.emplace(records::ContextKindV11::tempo, records::InputValueV8(120.0f));
    return stored;
}

inline corvane::document::storage::records::AssetEntryV9 asset_entry(std::string hash)
{
    namespace records = corvane::document::storage::records;
    return records::AssetEntryV9{"audio/kick.wav",
                                 "Kick.WAV",
                                 records::Instant{1700000000, 5},
                                 std::move(hash),
                                 1234,
                                 records::AudioAssetMetaV9{"wav", "pcm", records::SampleFormatV1::s24, 24,
                                                           44100, records::ChannelLayoutV8::stereo, 88200}};
}

inline base::Result<corvane::document::Document, corvane::document::storage::DocumentLoadError>
tidy(corvane::document::storage::records::StoredDocumentV14 stored)
{
    return corvane::document::Document::tidy_after_read(
        corvane::document::storage::records::StoredDocument(std::move(stored)));
}

} // namespace corvane_test
