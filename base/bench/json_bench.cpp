// Throughput of the JSON toolkit on a generated 20 MB corpus of clip-like records: the tokenizer alone,
// record reading and tree reading, each beside the raw byte pass as its baseline, and compact and pretty
// writing. One thread.

#include "base/src/json/io.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

namespace json_bench
{

using base::json::field;
using base::json::variant;

struct Instance
{
    base::Uuid clip;
    float gain = 0;
    std::vector<float> automation;
};
constexpr auto json_record(std::type_identity<Instance>)
{
    return base::json::record<Instance>("InstanceV11", field<&Instance::clip>("clip"),
                                        field<&Instance::gain>("gain"),
                                        field<&Instance::automation>("automation"));
}

struct Lfo
{
    float frequency = 0;
    bool bipolar = false;
};
constexpr auto json_record(std::type_identity<Lfo>)
{
    return base::json::record<Lfo>("LfoModulatorV1", field<&Lfo::frequency>("frequency"),
                                   field<&Lfo::bipolar>("bipolar"));
}
struct Random
{
    bool bipolar = false;
    std::uint64_t seed = 0;
};
constexpr auto json_record(std::type_identity<Random>)
{
    return base::json::record<Random>("RandomModulatorV5", field<&Random::bipolar>("bipolar"),
                                      field<&Random::seed>("seed"));
}
struct Modulator : std::variant<Lfo, Random>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Modulator>)
{
    return base::json::external_union<Modulator>("ModulatorContentV8", variant<0>("lfo"),
                                                 variant<1>("random"));
}

struct Clip
{
    base::Uuid id;
    std::optional<std::string> name;
    std::string description;
    std::uint8_t color = 0;
    bool is_public = false;
    std::map<base::Uuid, Instance> instances;
    std::vector<float> levels;
    std::vector<Modulator> modulators;
};
constexpr auto json_record(std::type_identity<Clip>)
{
    return base::json::record<Clip>("ClipV14", field<&Clip::id>("id"), field<&Clip::name>("name"),
                                    field<&Clip::description>("description"), field<&Clip::color>("color"),
                                    field<&Clip::is_public>("public"), field<&Clip::instances>("instances"),
                                    field<&Clip::levels>("levels"), field<&Clip::modulators>("modulators"));
}

using Corpus = std::vector<Clip>;

base::Uuid random_uuid(std::mt19937_64& rng)
{
    std::array<std::uint8_t, 16> bytes{};
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return base::Uuid(bytes);
}

// About 20 MB of compact text.
const Corpus& corpus()
{
    static const Corpus clips = []
    {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        Corpus out;
        std::size_t bytes = 0;
        while (bytes < 20'000'000)
        {
            Clip clip;
            clip.id = random_uuid(rng);
            if (rng() % 4 != 0)
                clip.name = "Clip " + std::to_string(out.size());
            clip.description = "A generated clip with \"quotes\" and a line\nbreak";
            clip.color = static_cast<std::uint8_t>(rng());
            clip.is_public = rng() % 2 == 0;
            for (int i = 0; i < 4; ++i)
            {
                Instance instance{random_uuid(rng), unit(rng), {}};
                for (int k = 0; k < 16; ++k)
                    instance.automation.push_back(unit(rng));
                clip.instances.emplace(random_uuid(rng), std::move(instance));
            }
            for (int k = 0; k < 32; ++k)
                clip.levels.push_back(unit(rng) * 100.0f);
            clip.modulators.push_back(Lfo{unit(rng) * 10.0f, true});
            clip.modulators.push_back(Random{false, rng()});
            bytes += base::json::write_compact(clip)->size();
            out.push_back(std::move(clip));
        }
        return out;
    }();
    return clips;
}

const std::string& compact_text()
{
    static const std::string text = *base::json::write_compact(corpus());
    return text;
}

// The three readers, each timed against the same plain byte pass so that each pair reads by its names.
enum class Reader
{
    tokenizer, // the tokens skipped over, nothing kept
    records,   // the corpus's records
    tree,      // a tree of values
};

void BM_json_read_baseline(benchmark::State& state, Reader)
{
    const std::string& text = compact_text();
    for (auto _ : state)
    {
        // The plain byte pass: every byte looked at once, as a reader must at least do.
        std::size_t quotes = 0;
        for (char c : text)
            quotes += c == '"';
        benchmark::DoNotOptimize(quotes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_json_read(benchmark::State& state, Reader reader_kind)
{
    const std::string& text = compact_text();
    for (auto _ : state)
    {
        bool ok = false;
        switch (reader_kind)
        {
        case Reader::tokenizer:
        {
            base::json::Reader reader(text);
            ok = reader.skip().ok() && reader.finish().ok();
            break;
        }
        case Reader::records:
            ok = base::json::read_text<Corpus>(text).ok();
            break;
        case Reader::tree:
            ok = base::json::parse_value(text).ok();
            break;
        }
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(BM_json_read_baseline, tokenizer, Reader::tokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_json_read, tokenizer, Reader::tokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_json_read_baseline, records, Reader::records)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_json_read, records, Reader::records)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_json_read_baseline, tree, Reader::tree)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_json_read, tree, Reader::tree)->Unit(benchmark::kMillisecond);

// `reuse`: 1 hands each text back as the next writer's buffer, as a writer of many files would; 0 starts from
// an empty buffer each time, so that growing and first touching the memory count.
template <base::json::Writer::Layout layout> void write_corpus(benchmark::State& state)
{
    const Corpus& clips = corpus();
    std::string text;
    if (state.range(0) != 0)
    {
        // The reused buffer is grown once, before timing.
        base::json::Writer writer(layout, base::json::Writer::NonFinite::refuse);
        base::json::write_value(writer, clips);
        text = *std::move(writer).finish();
    }
    for (auto _ : state)
    {
        base::json::Writer writer(layout, base::json::Writer::NonFinite::refuse,
                                  state.range(0) != 0 ? std::move(text) : std::string());
        base::json::write_value(writer, clips);
        text = *std::move(writer).finish();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_json_write_compact(benchmark::State& state)
{
    write_corpus<base::json::Writer::Layout::compact>(state);
}
BENCHMARK(BM_json_write_compact)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_json_write_pretty(benchmark::State& state)
{
    write_corpus<base::json::Writer::Layout::pretty>(state);
}
BENCHMARK(BM_json_write_pretty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace json_bench
