#pragma once
// Fakes behind the stream pool tests: a file system of in-memory fake audio (and of files on disk) that
// counts its opens, a decoder backend that decodes whichever fake audio a source carries, and helpers that
// build contexts and reference reads. Used by the test thread and the pool's worker thread.

#include "wobrix/src/io/stream/pool/resolver.h"
#include "wobrix/src/io/stream/resample_stream.h"
#include "wobrix/tests/io/stream/resample_fake_decoder.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wobrix::io::stream::pool::testing
{

using Planar = std::vector<std::vector<float>>;

// Paths map to fake audio or to a file on disk; other paths fail as not found.
class FakeFileSystem final : public AssetFileSystem
{
public:
    void add(const std::string& path, std::shared_ptr<fake::FakeAudio> audio)
    {
        audio_[path] = std::move(audio);
    }
    void add_disk_file(const std::string& path, std::string disk_path) { disk_[path] = std::move(disk_path); }

    base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
    open(const std::string& path) const override;

    int opens() const { return opens_.load(std::memory_order_relaxed); }
    std::vector<std::string> opened_paths() const;

private:
    std::map<std::string, std::shared_ptr<fake::FakeAudio>> audio_;
    std::map<std::string, std::string> disk_;
    mutable std::atomic<int> opens_{0};
    mutable std::mutex lock_;
    mutable std::vector<std::string> opened_;
};

// Decodes the fake audio that a FakeFileSystem source carries.
class CarriedAudioBackend final : public format::DecoderBackend
{
public:
    base::Result<std::unique_ptr<format::Container>, format::DecoderError>
    probe(std::unique_ptr<format::BufferedSource> source,
          const std::optional<std::string>& extension_hint) const override;
    bool has_codec(const format::Container&, const format::Track&) const override { return true; }
    base::Result<std::unique_ptr<format::Decoder>, format::DecoderError>
    make_decoder(const format::Container& container, const format::Track& track) const override;

private:
    mutable std::mutex lock_;
    mutable std::map<const format::Container*, std::shared_ptr<fake::FakeDecoderBackend>> by_container_;
};

std::shared_ptr<const core::resample::RationalResampler> make_conversion(std::uint32_t source,
                                                                         std::uint32_t target);

std::shared_ptr<fake::FakeAudio> make_audio(std::size_t channels, std::size_t frames, std::uint32_t rate,
                                            std::uint32_t seed);

// A resolver over `file_system` whose assets are `assets` and whose conversions cover `rates` to
// `engine_rate`.
StreamResolver make_resolver(std::shared_ptr<const AssetFileSystem> file_system,
                             std::unordered_map<core::AssetId, ResolvedAsset> assets,
                             const std::vector<std::uint32_t>& rates, std::uint32_t engine_rate);

// Every frame of `stream` from its position on, read in blocks of 1,000.
Planar read_to_end(ResampleStream& stream);

std::size_t frame_count(const Planar& audio);

// Frames [from, to) of every channel.
Planar frames_of(const Planar& audio, std::size_t from, std::size_t to);

// A buffer holding `audio`.
std::shared_ptr<const core::AudioBuffer> to_buffer(const Planar& audio);

} // namespace wobrix::io::stream::pool::testing
