// Content hashing of a 64 MiB file: a one-pass digest of the same bytes in memory against hashing the file
// through its 8192-byte reads (page cache warm).

#include "corvane/src/document/asset/content_hash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace document_bench
{

using corvane::document::asset::ContentHash;

constexpr std::size_t file_bytes = 64u << 20;

// The bytes and the file holding them, made once when the benchmark starts and removed at exit.
struct HashInput
{
    std::vector<char> bytes;
    std::filesystem::path path;

    HashInput()
        : bytes(file_bytes),
          path(std::filesystem::temp_directory_path() / ("corvane_hash_bench_" + std::to_string(::getpid())))
    {
        std::uint64_t state = 0x9e3779b97f4a7c15ull;
        for (char& byte : bytes)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            byte = static_cast<char>(state >> 56);
        }
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~HashInput() { std::filesystem::remove(path); }
};

HashInput& input()
{
    static HashInput shared;
    return shared;
}

void BM_content_hash_baseline(benchmark::State& state)
{
    const std::vector<char>& bytes = input().bytes;
    std::array<std::uint8_t, 32> digest{};
    for (auto _ : state)
    {
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}

void BM_content_hash(benchmark::State& state)
{
    const std::filesystem::path& path = input().path;
    // Warm the page cache before timing.
    (void)ContentHash::of_file(path);
    for (auto _ : state)
    {
        auto hash = ContentHash::of_file(path);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}

BENCHMARK(BM_content_hash_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_content_hash)->Unit(benchmark::kMillisecond);

} // namespace document_bench
