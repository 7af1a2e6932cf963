// Opening and saving a project of 1,000 clips in a folder on tmpfs (/dev/shm when present, or the folder that
// CORVANE_STORAGE_BENCH_DIR names): reading every file into the toolkit's value tree against the folder
// reader, and writing the same texts from value trees through the same temporary-file, sync and rename steps
// against the folder writer. Bytes per second on all.

#include "base/src/json/value.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/storage/current_folder.h"
#include "corvane/src/document/storage/save.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace storage_bench
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
namespace fs = std::filesystem;

// Measures opening and saving a generated project, each against a baseline that handles the same
// files as plain JSON. The generators build 1,000 clips from counters alone, so every run has the
// same content, and Project writes them once through the folder writer and reads the texts back.
// The benchmarks share that one Project: its file list feeds the baselines, its document feeds the
// writer, and its byte total scales all four results. Ids are made from a kind and a number, so a
// clip can refer to another before that one is built.
template <class Id> Id id_of(std::uint32_t kind, std::uint32_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(kind);
    // These two bytes carry the version and variant bits of a random (version 4) UUID.
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    // Stores n with its high byte first: 1000 is 0x3E8, so the last four bytes become 00 00 03 E8.
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    return Id{base::Uuid(bytes)};
}

// Cycles through twelve device types by the remainder, so kinds 0 and 12 are both gains, with
// different values.
DeviceV14 device(std::uint32_t kind)
{
    // Sevenths mostly have no short decimal form, so the numbers written are long ones: kind 1
    // gives about 0.392857.
    const float f = 0.25f + static_cast<float>(kind) / 7.0f;
    switch (kind % 12)
    {
    case 0:
        return GainDevice{f};
    case 1:
        return CompressorDevice{f, f, f, f, f, f};
    case 2:
        return FilterDevice{FilterModeV5{}, f, f};
    case 3:
        return DelayDevice{f, f, f};
    case 4:
        return ChorusDevice{f, f, f, f};
    case 5:
        return FlangerDevice{f, f, f, f, f};
    case 6:
        return PanDevice{f};
    case 7:
        return TremoloDevice{f, f};
    case 8:
        return DistortionDevice{DistortionTypeV9{}, f, f, f, f};
    case 9:
        return BitcrusherDevice{f, f, f};
    case 10:
        return ToStereoDevice{};
    default:
        return SubtractiveDevice{f, f, f, f, f, OscKindV8{}, f, FilterModeV5{}, f, f, f, f, f, f, f};
    }
}

// Builds clip n; even numbers hold notes and odd ones a timeline, while instances, mixer and
// modulations have the same shape in both. Each id number is n times the count per clip plus a
// position, which keeps the ids of different clips apart.
ClipV14 clip(std::uint32_t n)
{
    ClipV14 clip;
    clip.name = "clip " + std::to_string(n);
    clip.description = "a clip of the benchmark project";
    // Wraps at 256, so clip 256 has the colour of clip 0.
    clip.color = static_cast<std::uint8_t>(n);
    if (n % 2 == 0)
    {
        NotesV10 notes;
        // Each note fills the first half of a 960-tick slot: note 1 runs from 960 to 1440. The
        // last ends at 479520, inside the body length of 480000.
        for (std::uint32_t k = 0; k < 500; ++k)
            notes.notes[id_of<NoteId>(0x70, n * 1000 + k)] = NoteV5{
                static_cast<std::int64_t>(k) * 960, static_cast<std::int64_t>(k) * 960 + 480, 60.0f, 0.8f};
        notes.body_length = 500 * 960;
        clip.core = std::move(notes);
    }
    else
    {
        TimelineV10 timeline;
        for (std::uint32_t lane = 0; lane < 4; ++lane)
        {
            // Lane and item numbers follow the same scheme: lane 2, item 3 of clip 1 is instance
            // 16 + 8 + 3 = 27. The sixteen items are therefore the very instances added to the
            // clip below, and both formulas must change together.
            LaneV10 entry{id_of<LaneId>(0x71, n * 4 + lane), "lane", {}};
            for (std::uint32_t k = 0; k < 4; ++k)
                entry.items[id_of<InstanceId>(0x72, n * 16 + lane * 4 + k)] =
                    static_cast<std::int64_t>(k) * 3840;
            timeline.lanes.push_back(std::move(entry));
        }
        timeline.body_length = 4 * 3840;
        clip.core = std::move(timeline);
    }
    // Instance k points at the clip k + 1 places on, wrapping at 1000: clip 999 starts with clip
    // 0. As k + 1 is at most 16, no clip points at itself.
    for (std::uint32_t k = 0; k < 16; ++k)
        clip.instances[id_of<InstanceId>(0x72, n * 16 + k)] =
            InstanceV11{id_of<ClipId>(0x10, (n + k + 1) % 1000), {}, {}};
    for (std::uint32_t c = 0; c < 8; ++c)
    {
        ChannelV14 channel{id_of<ChannelId>(0x73, n * 8 + c), "channel", ChannelLayoutV8::stereo, {}};
        // Step numbers run on from the channel number, so each clip has 64 of its own: channel 1
        // of clip 0 holds steps 8 to 15. The device depends on c and d but not on n, so all clips
        // carry the same 64 devices.
        for (std::uint32_t d = 0; d < 8; ++d)
            channel.steps.push_back(StepV14{id_of<StepId>(0x74, (n * 8 + c) * 8 + d), std::nullopt,
                                            StepKindV14(device(c * 8 + d)), true, std::nullopt});
        // The id is taken before the channel is moved from on the next line.
        clip.mixer.outputs.push_back(channel.id);
        clip.mixer.channels.push_back(std::move(channel));
    }
    for (std::uint32_t k = 0; k < 50; ++k)
    {
        ModulationV13 modulation;
        modulation.sources.push_back(ModulationSourceV11{ModulationSourceKindV11(ContextKindV11::tempo),
                                                         ModulationMappingV1(NumberMappingV1{0.5f})});
        clip.connections.modulations[InputPathV11(
            DeviceParamPathV5{id_of<ChannelId>(0x73, n * 8 + k % 8), id_of<StepId>(0x74, n * 64 + k),
                              DeviceParamId::checked("gain")})] = modulation;
    }
    return clip;
}

// The document in memory, its folder on disk and the text of each file in it, kept together for
// all benchmarks.
struct Project
{
    StoredDocumentV14 document;
    fs::path root;
    fs::path folder;
    // Sum of the sizes of all files as first written; the unit of work of one iteration in every
    // benchmark.
    std::int64_t bytes = 0;
    std::vector<std::pair<std::string, std::string>> files;

    Project()
    {
        document.meta.name = "benchmark";
        document.meta.sample_rate = 48000;
        for (std::uint32_t n = 0; n < 1000; ++n)
        {
            document.clips[id_of<ClipId>(0x10, n)] = clip(n);
            document.clip_tree.entries.emplace_back(id_of<ClipId>(0x10, n));
        }
        // CORVANE_STORAGE_BENCH_DIR puts the folder on a disk of one's choice, where syncing dominates.
        if (const char* chosen = std::getenv("CORVANE_STORAGE_BENCH_DIR"))
            root = chosen;
        else
            root = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps runs side by side out of each other's way. The added level also
        // matters for cleaning up: the destructor deletes `root` with all it holds, which without
        // it would be the chosen folder itself.
        root /= "corvane_storage_bench_" + std::to_string(::getpid());
        folder = root / "project";
        if (!write_bundle(folder, document, Generator{"corvane-vessik", "bench"}))
            std::abort();
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
            {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                // Names are kept relative to the folder, so that the baselines can rebuild each
                // path as folder / name.
                files.emplace_back(fs::relative(entry.path(), folder).string(), text.str());
                bytes += static_cast<std::int64_t>(files.back().second.size());
            }
    }
    ~Project() { fs::remove_all(root); }
};

// Built at the first call and then shared. Each benchmark calls it ahead of its timed loop, so
// generating and writing the project is not measured.
Project& project()
{
    static Project instance;
    return instance;
}

// Writes a tree by recursion, as deep as the value is nested. Unsigned and negative integers go
// through separate calls and never through a double, so large ones keep all their digits.
void write_value(base::json::Writer& writer, const base::json::Value& value)
{
    using Kind = base::json::Value::Kind;
    switch (value.kind())
    {
    case Kind::null:
        writer.null_value();
        break;
    case Kind::boolean:
        writer.boolean(value.as_boolean());
        break;
    case Kind::unsigned_integer:
        writer.unsigned_integer(value.as_unsigned());
        break;
    case Kind::negative_integer:
        writer.signed_integer(value.as_negative());
        break;
    case Kind::floating:
        writer.f64(value.as_float());
        break;
    case Kind::string:
        writer.string(value.as_string());
        break;
    case Kind::array:
        writer.begin_array();
        for (const auto& element : value.as_array())
            write_value(writer, element);
        writer.end_array();
        break;
    case Kind::object:
        writer.begin_object();
        for (const auto& member : value.as_object())
        {
            writer.key(member.key);
            write_value(writer, member.value);
        }
        writer.end_object();
        break;
    }
}

// Reads and parses each file but builds no records from the trees, so the gap to BM_open_project
// is the cost beyond plain parsing.
void BM_open_project_baseline(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state)
        for (const auto& [name, text] : p.files)
        {
            std::ifstream in(p.folder / name, std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            auto value = base::json::parse_value(read.str());
            benchmark::DoNotOptimize(value);
        }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}
BENCHMARK(BM_open_project_baseline)->Unit(benchmark::kMillisecond);

void BM_open_project(benchmark::State& state)
{
    Project& p = project();
    // Made once outside the loop; each iteration reads the bundle through it anew, with the
    // metadata taken from the document in memory.
    const FolderReader reader(p.folder);
    for (auto _ : state)
    {
        auto document = read_bundle_v14(reader, p.document.meta);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}
BENCHMARK(BM_open_project)->Unit(benchmark::kMillisecond);

void BM_save_project_baseline(benchmark::State& state)
{
    Project& p = project();
    // The trees are parsed before timing starts, so the loop measures only turning them into text
    // and storing it.
    std::vector<std::pair<fs::path, base::json::Value>> trees;
    for (const auto& [name, text] : p.files)
        trees.emplace_back(p.folder / name, *base::json::parse_value(text));
    SaveFiles& files = system_save_files();
    for (auto _ : state)
        for (const auto& [path, tree] : trees)
        {
            base::json::Writer writer(base::json::Writer::Layout::pretty,
                                      base::json::Writer::NonFinite::refuse);
            write_value(writer, tree);
            auto text = std::move(writer).finish();
            // The temporary file lies in the target's own folder, so the rename stays within one
            // file system. Its name is fixed, which works because each rename takes it away before
            // the next file is created.
            const fs::path temp = path.parent_path() / ".tmpbench";
            auto file = files.create_new(temp);
            (void)files.write(*file, *text);
            (void)files.write(*file, "\n");
            (void)files.sync(*file);
            // The content is synced before the rename and the folder after it, so that the new
            // name does not reach the disk ahead of the bytes it stands for.
            files.close(*file);
            (void)files.rename(temp, path);
            (void)files.sync_folder(path.parent_path());
        }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}
BENCHMARK(BM_save_project_baseline)->Unit(benchmark::kMillisecond);

// Saves the same unchanged document over the existing folder in every iteration, with the records
// turned into text inside the timed part.
void BM_save_project(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state)
    {
        auto saved = write_bundle(p.folder, p.document, Generator{"corvane-vessik", "bench"});
        benchmark::DoNotOptimize(saved);
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}
BENCHMARK(BM_save_project)->Unit(benchmark::kMillisecond);

} // namespace storage_bench
