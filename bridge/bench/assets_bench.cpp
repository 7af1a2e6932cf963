// Cost of serving the main script from the embedded table (lookup with a trailing "/", one allocation, the
// Brotli decode, the policy header) against the bare decode of the same stream into a reused buffer.
// Single-threaded.

#include "base/src/stop.h"
#include "bridge/src/assets/embedded_assets.h"
#include "bridge/src/assets/serve.h"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace assets_bench
{

using bridge::assets::AssetEntry;

// The table is a view over data built into the program, so the returned reference stays valid
// after the local `table` is gone. The first match wins, and the check comes before the
// dereference because end() refers to no entry.
const AssetEntry& main_script()
{
    const bridge::assets::AssetTable table = bridge::assets::embedded_asset_table();
    const auto found =
        std::find_if(table.begin(), table.end(),
                     [](const AssetEntry& entry)
                     { return entry.path.starts_with("/assets/index-") && entry.path.ends_with(".js"); });
    base::check(found != table.end(), "assets bench: the embedded table has no main script");
    return *found;
}

void BM_serve_main_script_baseline(benchmark::State& state)
{
    const AssetEntry& script = main_script();
    std::vector<std::uint8_t> buffer(script.size);
    for (auto _ : state)
    {
        // The decoder reads `size` as the room in the buffer and overwrites it with the bytes
        // written, so each pass sets it afresh.
        std::size_t size = buffer.size();
        const BrotliDecoderResult result =
            BrotliDecoderDecompress(script.stream.size(), script.stream.data(), &size, buffer.data());
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
}

void BM_serve_main_script(benchmark::State& state)
{
    const AssetEntry& script = main_script();
    // The added "/" makes find_asset do its trimming; the trimmed path then matches at the first
    // try, so no miss is logged. Built before the loop, so this string is not timed.
    const std::string request = std::string(script.path) + "/";
    for (auto _ : state)
    {
        bridge::assets::AssetResponse response =
            bridge::assets::serve(bridge::assets::embedded_asset_table(), request);
        benchmark::DoNotOptimize(response.body.data());
        benchmark::ClobberMemory();
    }
    // Counted in decompressed bytes, as in the baseline, so the two throughputs compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size));
}

BENCHMARK(BM_serve_main_script_baseline);
BENCHMARK(BM_serve_main_script);

} // namespace assets_bench
