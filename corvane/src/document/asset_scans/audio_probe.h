#pragma once
// The import probe: reads a new audio file once through the audio-file reader to establish the facts its
// registry entry will keep, and why it refuses a file. State thread; the whole file is decoded there.

#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/asset/io_error.h"
#include "wobrix/src/io/format/decoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace corvane::document::asset_scans
{

// Why the probe refused a file; in this order. Each names the file's path.
struct AudioReadError
{
    // Opening or decoding failed, for the reason the file source or the decoder gave.
    struct Unreadable
    {
        std::string path;
        std::string reason;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    struct NoSampleRate
    {
        std::string path;
        friend bool operator==(const NoSampleRate&, const NoSampleRate&) = default;
    };
    struct UnsupportedChannels
    {
        std::string path;
        std::size_t count = 0;
        friend bool operator==(const UnsupportedChannels&, const UnsupportedChannels&) = default;
    };
    struct NoAudio
    {
        std::string path;
        friend bool operator==(const NoAudio&, const NoAudio&) = default;
    };
    struct Truncated
    {
        std::string path;
        std::uint64_t found = 0;
        std::uint64_t declared = 0;
        friend bool operator==(const Truncated&, const Truncated&) = default;
    };

    std::variant<Unreadable, NoSampleRate, UnsupportedChannels, NoAudio, Truncated> value;

    // "Could not read audio file: <path>: <reason>" (without a reason, the path ends it), "Audio file <path>
    // doesn't declare a sample rate", ….
    std::string message() const;

    friend bool operator==(const AudioReadError&, const AudioReadError&) = default;
};

// "Unreadable { path: \"…\", reason: \"…\" }", "UnsupportedChannelCount { path: …, count: 6 }", "Empty {
// path: … }", "Truncated { path: …, declared: 12, found: 10 }" and so on.
void write_debug(DebugWriter& writer, const AudioReadError& error);

// The audio facts of the file at `path`, from its declared rate and channels and the frames counted by
// decoding it whole; mono and stereo files only.
base::Result<asset::AudioAssetMeta, AudioReadError>
probe_audio_asset(const std::string& path,
                  const wobrix::io::format::DecoderBackend& backend = wobrix::io::format::platform_decoder());

// The file's length in bytes from its metadata (the import keeps it as the entry's file size).
base::Result<std::uint64_t, asset::IoError> file_len_of(const std::string& path);

} // namespace corvane::document::asset_scans
