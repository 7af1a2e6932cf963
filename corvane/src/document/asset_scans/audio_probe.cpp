// Probing an audio file for import, and the probe's refusal texts.

#include "corvane/src/document/asset_scans/audio_probe.h"

#include "corvane/src/document/debug_text.h"

#include "wobrix/src/analysis/peak/cache.h"
#include "wobrix/src/io/format/reader.h"

#include <cerrno>
#include <sys/stat.h>

namespace corvane::document::asset_scans
{
namespace
{

namespace format = wobrix::io::format;

// Visitor for the refusal value, with one overload for each alternative. std::visit needs a match
// for each of them, so an alternative added to the variant without an overload here doesn't
// compile.
struct ReadErrorMessage
{
    std::string operator()(const AudioReadError::Unreadable& e) const
    {
        std::string text = "Could not read audio file: " + e.path;
        // An empty reason adds nothing, so the text ends with the path instead of a trailing
        // colon.
        if (!e.reason.empty())
            text.append(": ").append(e.reason);
        return text;
    }
    std::string operator()(const AudioReadError::NoSampleRate& e) const
    {
        return "Audio file " + e.path + " doesn't declare a sample rate";
    }
    std::string operator()(const AudioReadError::UnsupportedChannels& e) const
    {
        return "Audio file " + e.path + " has " + std::to_string(e.count) +
               " channels; only mono and stereo files are supported";
    }
    std::string operator()(const AudioReadError::NoAudio& e) const
    {
        return "Audio file " + e.path + " contains no audio";
    }
    std::string operator()(const AudioReadError::Truncated& e) const
    {
        return "Audio file " + e.path + " ends after " + std::to_string(e.found) + " of the " +
               std::to_string(e.declared) + " frames its header declares";
    }
};

// The asset registry keeps its own copy of the sample-format names; the two enumerations list the same
// formats in the same order.
asset::SampleFormat to_asset_format(format::SampleFormat f)
{
    // Mapped name by name, so the result doesn't depend on the numeric values of the two
    // enumerations. f64 leaves the switch for the final return, which gives the function a value
    // on every path. A format added without its own case would also come out as f64.
    switch (f)
    {
    case format::SampleFormat::u8:
        return asset::SampleFormat::u8;
    case format::SampleFormat::u16:
        return asset::SampleFormat::u16;
    case format::SampleFormat::u24:
        return asset::SampleFormat::u24;
    case format::SampleFormat::u32:
        return asset::SampleFormat::u32;
    case format::SampleFormat::s8:
        return asset::SampleFormat::s8;
    case format::SampleFormat::s16:
        return asset::SampleFormat::s16;
    case format::SampleFormat::s24:
        return asset::SampleFormat::s24;
    case format::SampleFormat::s32:
        return asset::SampleFormat::s32;
    case format::SampleFormat::f32:
        return asset::SampleFormat::f32;
    case format::SampleFormat::f64:
        break;
    }
    return asset::SampleFormat::f64;
}

} // namespace

std::string AudioReadError::message() const
{
    return std::visit(ReadErrorMessage{}, value);
}

void write_debug(DebugWriter& writer, const AudioReadError& error)
{
    using E = AudioReadError;
    // Tests the alternatives in turn. The record names are output text separate from the type
    // names: UnsupportedChannels is written as "UnsupportedChannelCount" and NoAudio as "Empty",
    // so renaming a type leaves the output as it is.
    if (const auto* unreadable = std::get_if<E::Unreadable>(&error.value))
        writer.record("Unreadable")
            .field("path", std::string_view(unreadable->path))
            .field("reason", std::string_view(unreadable->reason))
            .finish();
    else if (const auto* no_rate = std::get_if<E::NoSampleRate>(&error.value))
        writer.record("NoSampleRate").field("path", std::string_view(no_rate->path)).finish();
    else if (const auto* channels = std::get_if<E::UnsupportedChannels>(&error.value))
        writer.record("UnsupportedChannelCount")
            .field("path", std::string_view(channels->path))
            .field("count", static_cast<std::uint64_t>(channels->count))
            .finish();
    else if (const auto* empty = std::get_if<E::NoAudio>(&error.value))
        writer.record("Empty").field("path", std::string_view(empty->path)).finish();
    else
    {
        // Truncated is the one alternative left here. An alternative added without a branch above
        // would reach this std::get and throw std::bad_variant_access.
        const auto& truncated = std::get<E::Truncated>(error.value);
        writer.record("Truncated")
            .field("path", std::string_view(truncated.path))
            .field("declared", truncated.declared)
            .field("found", truncated.found)
            .finish();
    }
}

// Checks run from cheap to costly: open, declared rate, declared channels, and only then the count
// that decodes the whole file. The first one to fail decides the error, so a six-channel file
// without a sample rate is refused as NoSampleRate. The metadata is filled in only once all have
// passed.
base::Result<asset::AudioAssetMeta, AudioReadError> probe_audio_asset(const std::string& path,
                                                                      const format::DecoderBackend& backend)
{
    // Serves twice: as the format hint for opening the reader and, further down, as the container
    // recorded in the metadata. That is why it is passed on without being moved.
    const std::optional<std::string> hint = wobrix::analysis::peak::extension_hint(path);
    auto source = format::FileSource::open(path);
    if (!source)
        return base::fail(AudioReadError{AudioReadError::Unreadable{path, source.error().message}});
    auto reader = format::open_audio_source(std::move(*source), hint, backend);
    if (!reader)
        return base::fail(AudioReadError{AudioReadError::Unreadable{path, reader.error().message}});

    const format::CodecParams params = reader->codec_params();
    // A declared rate of 0 is treated like a missing one, so the rate stored below is never 0.
    if (!params.sample_rate || *params.sample_rate == 0)
        return base::fail(AudioReadError{AudioReadError::NoSampleRate{path}});
    // A layout without a known channel count becomes 0 and is refused with the same error as too
    // many channels, its message then saying "has 0 channels".
    const std::size_t channels = format::channel_count(params.channel_layout).value_or(0);
    if (channels != 1 && channels != 2)
        return base::fail(AudioReadError{AudioReadError::UnsupportedChannels{path, channels}});

    const std::optional<std::uint64_t> declared = reader->total_frames();
    auto counted = reader->count_frames();
    if (!counted)
        return base::fail(AudioReadError{AudioReadError::Unreadable{path, counted.error().message}});
    // Compared before the test for no audio: a header declaring 12 frames with 0 decoded is
    // Truncated, while 0 declared and 0 decoded goes on to NoAudio. Without a declared count there
    // is nothing to compare and the decoded count stands alone.
    if (declared && *declared != *counted)
        return base::fail(AudioReadError{AudioReadError::Truncated{path, *counted, *declared}});
    if (*counted == 0)
        return base::fail(AudioReadError{AudioReadError::NoAudio{path}});

    asset::AudioAssetMeta meta;
    meta.container = hint;
    // Codec and sample format are set only when the reader reports them; otherwise the fields keep
    // their initial state.
    if (!params.facts.codec.empty())
        meta.codec = params.facts.codec;
    if (params.facts.sample_format)
        meta.sample_format = to_asset_format(*params.facts.sample_format);
    meta.bits_per_sample = params.facts.bits_per_sample;
    meta.sample_rate = *params.sample_rate;
    meta.channel_layout = channels == 2 ? data_type::ChannelLayout::stereo : data_type::ChannelLayout::mono;
    // The decoded count, not the header's figure, so files that declare no length get a duration
    // too.
    meta.duration_frames = *counted;
    return meta;
}

base::Result<std::uint64_t, asset::IoError> file_len_of(const std::string& path)
{
    struct stat info
    {
    };
    // errno is read straight after the failed call, before another library call can overwrite it.
    // stat follows symbolic links, so the length is that of the file a link points to.
    if (::stat(path.c_str(), &info) != 0)
        return base::fail(asset::IoError::from_errno(errno));
    return static_cast<std::uint64_t>(info.st_size);
}

} // namespace corvane::document::asset_scans
