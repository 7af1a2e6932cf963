// Loading one asset use: path, content check, decoder, shape check, then the whole asset or the prefix. Load
// threads; everything opened here is closed before the next use is taken.

#include "corvane/src/run/asset_loading.h"

#include "base/src/stop.h"
#include "corvane/src/ops/audio_clip.h"
#include "corvane/src/run/contents_messages.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/stream/resample_stream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>

namespace corvane::run
{
namespace
{

namespace format = wobrix::io::format;
namespace pool = wobrix::io::stream::pool;
using document::asset::IoError;
using wobrix::core::AudioBuffer;
using wobrix::core::AudioSlice;

constexpr std::size_t hash_block = 8192;
constexpr std::uint64_t first_capacity = 65'536;

base::Unexpected<AssetLoadError> failed(auto error)
{
    return base::fail(AssetLoadError{std::move(error)});
}

base::Unexpected<AssetLoadError> undecodable(std::string message)
{
    return failed(AssetLoadError::Undecodable{base::Error{std::move(message)}});
}

base::Unexpected<AssetLoadError> length_mismatch(std::uint64_t found, std::uint64_t recorded)
{
    return failed(AssetLoadError::Mismatch{{pool::AssetShapeMismatch::Length{found, recorded}}});
}

IoError io_error(const format::DecoderError& error)
{
    return IoError{error.io_kind, error.message};
}

struct DigestDeleter
{
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

// The header against the recorded rate, channel count and length, in that order.
std::optional<AssetLoadError> check_shape(const format::StreamSpec& stream_format, std::uint32_t rate,
                                          std::size_t channels, std::uint64_t length)
{
    using Mismatch = pool::AssetShapeMismatch;
    if (!stream_format.sample_rate || *stream_format.sample_rate != rate)
        return AssetLoadError{
            AssetLoadError::Mismatch{{Mismatch::SampleRate{stream_format.sample_rate, rate}}}};
    const std::size_t found = format::channel_count(stream_format.channel_layout).value_or(0);
    if (found != channels)
        return AssetLoadError{AssetLoadError::Mismatch{{Mismatch::Channels{
            found, channels == 2 ? pool::AssetChannels::stereo : pool::AssetChannels::mono}}}};
    if (stream_format.total_frames && *stream_format.total_frames != length)
        return AssetLoadError{
            AssetLoadError::Mismatch{{Mismatch::Length{*stream_format.total_frames, length}}}};
    return std::nullopt;
}

// A buffer of `frames` frames holding the first frames of `from`, channel by channel.
base::Result<AudioBuffer> grown(const AudioBuffer& from, std::uint64_t frames, std::uint64_t filled)
{
    auto to = try_zeroed_buffer(from.channels(), frames);
    if (!to.ok())
        return to;
    if (to->channels() != from.channels())
        base::fatal_stop(messages::layouts_match);
    for (std::size_t c = 0; c < from.channels(); ++c)
        std::copy_n(from.channel(c).begin(), filled, to->channel_mut(c).begin());
    return to;
}

// The whole asset: decoded into a buffer that grows as frames arrive (never past the recorded length), the
// length checked both ways, then converted.
LoadOutcome load_whole(format::FormatReader& reader, const RateConversion& conversion, std::size_t channels,
                       std::uint64_t length)
{
    // Whatever the header claims: memory follows the frames actually decoded.
    auto buffer = try_zeroed_buffer(channels, std::min(length, first_capacity));
    if (!buffer.ok())
        return undecodable(buffer.error().message);
    std::uint64_t filled = 0;
    while (filled < length)
    {
        if (filled == buffer->frames())
        {
            auto larger = grown(*buffer, std::min(filled * 2, length), filled);
            if (!larger.ok())
                return undecodable(larger.error().message);
            buffer = std::move(larger);
        }
        auto got =
            reader.read_frames(AudioSlice(*buffer, static_cast<std::size_t>(filled), buffer->frames()));
        if (!got.ok())
            return undecodable(got.error().message);
        if (*got == 0)
            return length_mismatch(filled, length);
        filled += *got;
    }
    auto trailing = reader.count_frames();
    if (!trailing.ok())
        return undecodable(trailing.error().message);
    if (*trailing != 0)
        return length_mismatch(length + *trailing, length);
    if (conversion.is_identity())
        return AssetBuffer(std::make_shared<const AudioBuffer>(std::move(*buffer)));
    auto converted = convert_buffer(conversion, *buffer);
    if (!converted.ok())
        return undecodable(converted.error().message);
    return AssetBuffer(std::make_shared<const AudioBuffer>(std::move(*converted)));
}

// The source's length as a stream found it when it ended.
std::uint64_t found_length(const wobrix::io::stream::ResampleStream& stream)
{
    if (stream.resampler().is_identity())
        return stream.reader().frames_delivered();
    if (stream.window().ended())
        return static_cast<std::uint64_t>(std::max<std::int64_t>(stream.window().end(), 0));
    return stream.reader().total_frames().value_or(stream.reader().frames_delivered());
}

struct Prefix
{
    std::uint64_t head_start = 0; // run-rate frame of the prefix's frame 0
    std::uint64_t frames = 0;
};

// The prefix of a streamed use: up to `prefetch_ms` from the head start, seeked to first.
LoadOutcome load_prefix(format::FormatReader reader, std::shared_ptr<const RateConversion> conversion,
                        std::size_t channels, std::uint64_t length, Prefix prefix, std::uint32_t header_rate)
{
    if (conversion->source_rate() != header_rate)
        base::fatal_stopf("%s: %s", messages::kernel_rate,
                          pool::RateMismatch{header_rate, conversion->source_rate()}.text().c_str());
    // The recorded length comes from the project's registry, which a header without a frame count cannot
    // check: a length the engine's rate cannot hold is the file's fault, not a broken invariant.
    std::optional<std::uint64_t> converted = converted_length(*conversion, length);
    if (!converted)
        return undecodable(messages::length_too_long);
    if (*converted <= prefix.head_start)
        prefix.frames = 0;
    else
        prefix.frames = std::min(prefix.frames, *converted - prefix.head_start);

    wobrix::io::stream::ResampleStream stream(std::move(reader), std::move(conversion));
    if (prefix.head_start != 0)
        if (auto seeked = stream.seek(prefix.head_start); !seeked.ok())
        {
            if (const auto* end = seeked.error().past_end())
            {
                std::uint64_t found = stream.resampler().is_identity() ? end->end : found_length(stream);
                if (found != length)
                    return length_mismatch(found, length);
            }
            return undecodable(format::debug_text(seeked.error()));
        }
    auto buffer = try_zeroed_buffer(channels, prefix.frames);
    if (!buffer.ok())
        return undecodable(buffer.error().message);
    std::uint64_t filled = 0;
    while (filled < prefix.frames)
    {
        const std::uint64_t piece = std::min<std::uint64_t>(prefix.frames - filled, stream.chunk_frames());
        auto got = stream.read(
            AudioSlice(*buffer, static_cast<std::size_t>(filled), static_cast<std::size_t>(filled + piece)));
        if (!got.ok())
            return undecodable(got.error().message);
        if (*got == 0)
            return length_mismatch(found_length(stream), length);
        filled += *got;
    }
    return AssetBuffer(std::make_shared<const AudioBuffer>(std::move(*buffer)));
}

} // namespace

std::optional<AssetLoadError> check_content(format::ByteSource& source,
                                            const document::asset::ContentHash& recorded)
{
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    base::check(context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1,
                "corvane::run: SHA-256 digest unavailable");
    std::array<std::byte, hash_block> block;
    for (;;)
    {
        auto got = source.read(block);
        if (!got.ok())
        {
            if (got.error().kind == format::DecoderErrorKind::io &&
                got.error().io_kind == format::IoErrorKind::interrupted)
                continue;
            return AssetLoadError{AssetLoadError::Unreadable{io_error(got.error())}};
        }
        if (*got == 0)
            break;
        base::check(EVP_DigestUpdate(context.get(), block.data(), *got) == 1,
                    "corvane::run: SHA-256 digest unavailable");
    }
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    base::check(EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size(),
                "corvane::run: SHA-256 digest unavailable");
    if (digest != recorded.bytes())
        return AssetLoadError{AssetLoadError::Changed{}};
    if (auto rewound = source.seek(format::SeekOrigin::start, 0); !rewound.ok())
        return AssetLoadError{AssetLoadError::Unreadable{io_error(rewound.error())}};
    return std::nullopt;
}

base::Result<std::string, IoError> asset_file_path(std::string_view bundle_path)
{
    bool leaves = bundle_path.empty() || bundle_path.front() == '/' || bundle_path.front() == '\\' ||
                  (bundle_path.size() >= 2 && bundle_path[1] == ':');
    for (std::size_t start = 0; !leaves && start <= bundle_path.size();)
    {
        std::size_t end = bundle_path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = bundle_path.size();
        leaves = bundle_path.substr(start, end - start) == "..";
        start = end + 1;
    }
    if (leaves)
        return base::fail(IoError{format::IoErrorKind::invalid_input, messages::path_leaves_folder});
    return "assets/" + std::string(bundle_path);
}

LoadOutcome load_asset(const tarnel::ops::AssetUse& use, const LoadWork& work)
{
    const document::AssetId id{use.asset};
    const document::asset::AssetEntry* entry = work.registry.get(id);
    if (entry == nullptr)
        base::fatal_stop(messages::asset_not_in_registry);
    const auto& meta = std::get<document::asset::AudioAssetMeta>(entry->kind);
    const std::uint32_t rate = meta.sample_rate;
    const std::size_t channels = meta.channel_layout == document::data_type::ChannelLayout::stereo ? 2 : 1;
    const std::uint64_t length = meta.duration_frames;
    auto found = work.conversions.find(rate);
    if (found == work.conversions.end())
    {
        // The conversions leave out only the rates they cannot convert.
        std::optional<const char*> refused = asset_rate_refusal(rate, work.rate);
        if (!refused)
            base::fatal_stop(messages::conversion_for_rate);
        return undecodable(*refused);
    }
    const auto* stream = std::get_if<tarnel::ops::StreamLoad>(&use.load_mode);
    // Placed as the clip places it, before anything is opened.
    std::optional<Prefix> prefix;
    if (stream != nullptr)
        prefix = Prefix{ops::place_head(stream->start_frame, stream->body_frame, work.rate, rate).head_start,
                        std::uint64_t{work.rate} * stream->prefetch_ms / 1000};

    auto path = asset_file_path(entry->path.text());
    if (!path.ok())
        return failed(AssetLoadError::Unopenable{path.error()});
    auto source = work.file_system.open(*path);
    if (!source.ok())
        return failed(AssetLoadError::Unopenable{io_error(source.error())});
    if (stream == nullptr)
        if (auto changed = check_content(**source, entry->content_hash))
            return base::fail(std::move(*changed));
    auto reader =
        format::open_audio_source(std::move(*source), work.registry.file_extension(id), work.decoder);
    if (!reader.ok())
        return undecodable(reader.error().message);
    const format::StreamSpec stream_format = reader->stream_spec();
    if (auto mismatch = check_shape(stream_format, rate, channels, length))
        return base::fail(std::move(*mismatch));
    if (stream == nullptr)
        return load_whole(*reader, *found->second, channels, length);
    return load_prefix(std::move(*reader), found->second, channels, length, *prefix,
                       *stream_format.sample_rate);
}

std::vector<LoadResult> load_worker(LoadWork& work)
{
    std::vector<LoadResult> results;
    // relaxed: the counter only hands out indices; the shared inputs were written before the threads began.
    for (std::uint64_t index = work.next.fetch_add(1, std::memory_order_relaxed); index < work.uses.size();
         index = work.next.fetch_add(1, std::memory_order_relaxed))
        results.push_back({work.uses[index], load_asset(work.uses[index], work)});
    return results;
}

} // namespace corvane::run
