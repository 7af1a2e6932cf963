#pragma once
// What the contents load tests share: generated float WAV files, an in-memory file system that counts its
// opens and fails chosen paths, registry entries recorded for a file, and modules of audio clip operators.
// Test thread (the file system is also read by load threads; its counters are atomic).

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/run/contents.h"
#include "corvane/tests/run/wav_bytes.h"
#include "tarnel/src/mir/function.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane_test
{

// `frames` frames of `channels` channels of a deterministic signal in [-0.5, 0.5).
Planar test_signal(std::size_t channels, std::size_t frames, std::uint32_t seed);

class MemoryFileSystem final : public wobrix::io::stream::pool::AssetFileSystem
{
public:
    MemoryFileSystem() = default;
    // The same files, none opened yet: another project folder with equal contents.
    MemoryFileSystem(const MemoryFileSystem& other) : files_(other.files_), failing_(other.failing_) {}

    void add(const std::string& path, std::vector<std::byte> bytes) { files_[path] = std::move(bytes); }
    // Opening `path` fails with an I/O error of `kind`.
    void fail(const std::string& path, wobrix::io::format::IoErrorKind kind) { failing_[path] = kind; }

    base::Result<std::unique_ptr<wobrix::io::format::ByteSource>, wobrix::io::format::DecoderError>
    open(const std::string& path) const override;

    int opens() const { return opens_.load(); }

private:
    std::map<std::string, std::vector<std::byte>> files_;
    std::map<std::string, wobrix::io::format::IoErrorKind> failing_;
    mutable std::atomic<int> opens_{0};
};

// An audio clip operator of asset `n` (nothing else of it is read by the load).
tarnel::ops::AudioOperator asset_operator(std::uint8_t n,
                                          tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{});

// One function with one block holding an apply of each operator.
tarnel::mir::MirModule module_of(const std::vector<tarnel::ops::AudioOperator>& operators);

} // namespace corvane_test
