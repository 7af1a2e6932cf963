// Reading a transaction of mixed project mutations (notes, device parameter values, mixer steps; about 250
// bytes each) from its JSON text: the toolkit reader's skip over the bytes, the parse into a tree alone, and
// the parse with the envelope's read of every mutation. Bytes per second compare directly.

#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "base/src/json/reader.h"
#include "base/src/json/value.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace protocol_mutation_bench
{

namespace pm = backend::protocol::project_mutation;

std::string uuid_text(std::uint32_t n, std::uint32_t kind)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-5d1c-4a7e-9b3f-%04x%08x", kind * 0x1f3a5c7bU + n, kind,
                  n * 2654435761U);
    return text;
}

std::string mutation_text(std::uint32_t n)
{
    const std::string clip = "\"" + uuid_text(n / 16, 1) + "\"";
    const std::string channel = "\"" + uuid_text(n / 4, 2) + "\"";
    const std::string step = "\"" + uuid_text(n, 3) + "\"";
    const std::string number = std::to_string(n % 97) + "." + std::to_string(n % 1000 + 1000);
    switch (n % 3)
    {
    case 0:
        return R"({"action":"notes_insert","clip":)" + clip + R"(,"note":")" + uuid_text(n, 4) +
               R"(","start_beats":)" + number + R"(,"length_beats":0.24999237060546875,"pitch":)" +
               std::to_string(36 + n % 60) + R"(,"velocity":0.7874015808105469})";
    case 1:
        return R"({"action":"set_input_value","clip":)" + clip +
               R"(,"target":{"type":"device_param","channel":)" + channel + ",\"step\":" + step +
               R"(,"param":"cutoff_hz"},"value":{"type":"decimal","value":)" + number + "}}";
    default:
        break;
    }
    if (n % 2 == 0)
        return R"({"action":"mixer_set_step_label","clip":)" + clip + ",\"channel\":" + channel +
               ",\"step\":" + step + R"(,"label":"Low cut before the delay )" + std::to_string(n) + "\"}";
    return R"({"action":"mixer_move_step","clip":)" + clip + ",\"channel\":" + channel + ",\"step\":" + step +
           R"(,"to_index":)" + std::to_string(n % 8) + "}";
}

std::string transaction_text(std::int64_t count)
{
    std::string text = R"({"action":"transaction","description":"Edit many","mutations":[)";
    for (std::int64_t i = 0; i < count; ++i)
    {
        if (i != 0)
            text += ',';
        text += mutation_text(static_cast<std::uint32_t>(i));
    }
    return text + "]}";
}

void BM_mutation_batch_baseline(benchmark::State& state)
{
    const std::string text = transaction_text(state.range(0));
    for (auto _ : state)
    {
        base::json::Reader reader(text);
        auto skipped = reader.skip();
        benchmark::DoNotOptimize(skipped.ok());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_mutation_batch_parse(benchmark::State& state)
{
    const std::string text = transaction_text(state.range(0));
    for (auto _ : state)
    {
        auto tree = base::json::parse_value(text);
        benchmark::DoNotOptimize(tree.ok());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_mutation_batch(benchmark::State& state)
{
    const std::string text = transaction_text(state.range(0));
    {
        auto tree = base::json::parse_value(text);
        auto mutation = pm::deserialize_project_mutation(tree.ok() ? *tree : base::json::Value());
        if (!mutation.ok() ||
            std::get<pm::Transaction>(*mutation).mutations.size() != static_cast<std::size_t>(state.range(0)))
        {
            state.SkipWithError("the transaction does not read");
            return;
        }
    }
    for (auto _ : state)
    {
        auto tree = base::json::parse_value(text);
        auto mutation = pm::deserialize_project_mutation(*tree);
        benchmark::DoNotOptimize(mutation.ok());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_mutation_batch_baseline)->Arg(1000)->Arg(10000);
BENCHMARK(BM_mutation_batch_parse)->Arg(1000)->Arg(10000);
BENCHMARK(BM_mutation_batch)->Arg(1000)->Arg(10000);

} // namespace protocol_mutation_bench
