// Writing a whole project's views (properties, tree and clips) through the view writers, against a plain
// walk over the parsed tree of the same text with the toolkit's writer. Both reuse one buffer grown once.

#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/reply.h"
#include "base/src/json/value.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace protocol_answer_bench
{

using namespace backend::protocol::answer;
namespace document = corvane::document;
using document::data_type::ChannelLayout;
using document::data_type::ChannelType;

template <class Id> Id bench_id(std::uint32_t n, std::uint8_t kind)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[12] = static_cast<std::uint8_t>(n >> 24);
    bytes[13] = static_cast<std::uint8_t>(n >> 16);
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return Id{base::Uuid(bytes)};
}

ParamView bench_param(std::uint32_t n)
{
    const auto id = document::DeviceParamId::checked("param" + std::to_string(n % 5));
    if (n % 5 == 4)
        return ParamView{id, "Mode", false, ValueScale::linear,
                         PickParamView{1, 0, {"Soft", "Hard", "Fold"}}};
    return ParamView{id, "Cutoff", n % 5 == 0, ValueScale::log,
                     QuantityParamView{0.25f * static_cast<float>(n % 7), 1.0f, 0.0f, 20000.0f,
                                       DragSpec{ValueScale::log, 0.01f, 80.0f}, UnitFormat{"Hz"},
                                       ModulationRangeView{-10.0f, 10.0f, 0.0f, PlainFormat{},
                                                           DragSpec{ValueScale::linear, 0.01f, 200.0f}}}};
}

ClipView bench_clip(std::uint32_t clip)
{
    ClipView view;
    view.clip.name = "Clip " + std::to_string(clip);
    view.clip.description = "a clip of the benchmark";
    view.clip.kind = ClipCoreKind::timeline;
    const InputParamView input{"Level",     document::ScalarValue::decimal(0.5f), 0.0f, 1.0f, std::nullopt,
                               std::nullopt};
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        const auto input_id = bench_id<document::ClipInputId>(clip * 8 + i, 1);
        view.clip.inputs_order.push_back(input_id);
        view.clip.inputs.entries.push_back({input_id, input});
        view.inputs.entries.push_back({input_id, ClipInputView{"Level", "how loud", DecimalInputContent{}}});
        const auto instance_id = bench_id<document::InstanceId>(clip * 8 + i, 2);
        view.clip.instances.push_back(instance_id);
        InstanceView instance{bench_id<document::ClipId>(clip + i, 3), {}, {}};
        instance.input_values.entries.push_back({input_id, document::ScalarValue::decimal(0.25f)});
        instance.context_values.push_back(
            {document::clip::context::ContextKind::tempo, document::ScalarValue::decimal(120.0f)});
        view.instances.entries.push_back({instance_id, std::move(instance)});
    }
    TimelineCoreView timeline{{}, 64.0};
    timeline.lanes.push_back(LaneView{bench_id<document::LaneId>(clip, 4), "Lane", {}});
    for (const auto& instance : view.clip.instances)
        timeline.lanes.front().items.push_back({instance, 4.0});
    view.core = std::move(timeline);
    for (std::uint32_t m = 0; m < 2; ++m)
    {
        const auto modulator = bench_id<document::ModulatorId>(clip * 2 + m, 5);
        view.patch.modulators.push_back(modulator);
        view.modulators.entries.push_back(
            {modulator, ModulatorView{"LFO",
                                      LfoContentView{2.0f, true},
                                      {ModulatorParamView{document::ModulatorParamId::checked("frequency"),
                                                          document::ValueKind::decimal,
                                                          NumberRangeView{0.01f, 20.0f, DragSpec{}}}}}});
    }
    for (std::uint32_t c = 0; c < 4; ++c)
    {
        const auto channel = bench_id<document::ChannelId>(clip * 4 + c, 6);
        view.mixer.channels.push_back(channel);
        ChannelView channel_view{"Channel",
                                 ChannelType::audio(ChannelLayout::stereo),
                                 ChannelType::audio(ChannelLayout::stereo),
                                 {}};
        for (std::uint32_t d = 0; d < 5; ++d)
        {
            DeviceView device{bench_id<document::StepId>(clip * 20 + c * 5 + d, 7),
                              std::nullopt,
                              document::clip::mixer::device::DeviceKind::filter,
                              ChannelType::audio(ChannelLayout::stereo),
                              {},
                              false,
                              std::nullopt};
            for (std::uint32_t p = 0; p < 5; ++p)
                device.params.push_back(bench_param(d * 5 + p));
            channel_view.devices.push_back(std::move(device));
        }
        view.channels.entries.push_back({channel, std::move(channel_view)});
        view.clip.connections.modulations.push_back(ModulationView{
            document::InputPath{
                document::InputPath::DeviceParam{{channel, bench_id<document::StepId>(clip * 20 + c * 5, 7),
                                                  document::DeviceParamId::checked("param0")}}},
            std::nullopt,
            {ModulationSourceView{document::Source::modulator(view.patch.modulators.front()),
                                  document::clip::modulation::ModulationMapping{
                                      document::clip::modulation::ModulationMapping::Number{1.5f}}}}});
        view.clip.connections.outputs.push_back(OutputConnectionView{
            document::clip::mixer::ChannelSource{document::clip::mixer::ChannelSource::InstanceOutput{
                view.clip.instances.front(), document::OutputId::checked("audio")}},
            channel});
    }
    view.mixer.outputs.push_back(view.mixer.channels.front());
    return view;
}

struct Project
{
    Project()
    {
        properties = DocumentPropertiesView{
            "Benchmark",
            {"A", "B"},
            "",
            48000,
            {{document::clip::context::ContextKind::tempo, document::ScalarValue::decimal(120.0f)}}};
        for (std::uint32_t f = 0; f < 100; ++f)
        {
            const auto folder = bench_id<document::FolderId>(f, 8);
            FolderView view{"Folder", {}};
            for (std::uint32_t c = f * 10; c < f * 10 + 10; ++c)
                view.children.push_back(
                    document::tree::ClipTreeEntry::clip(bench_id<document::ClipId>(c, 3)));
            tree.folders.entries.push_back({folder, std::move(view)});
            tree.top_level.push_back(document::tree::ClipTreeEntry::folder(folder));
        }
        for (std::uint32_t c = 0; c < 1000; ++c)
            clips.push_back({bench_id<document::ClipId>(c, 3), bench_clip(c)});
    }

    // {"properties":…,"tree":…,"clips":{id:view,…}}, as the document answer carries them.
    void write(base::json::Writer& writer) const
    {
        writer.begin_object();
        writer.key("properties");
        serialize_document_properties(writer, properties);
        writer.key("tree");
        serialize_clip_tree_view(writer, tree);
        writer.key("clips");
        writer.begin_object();
        for (const auto& [id, view] : clips)
        {
            writer.uuid_key(id.uuid);
            serialize_clip_view(writer, view);
        }
        writer.end_object();
        writer.end_object();
    }

    DocumentPropertiesView properties;
    ClipTreeView tree;
    std::vector<std::pair<document::ClipId, ClipView>> clips;
};

const Project& project()
{
    static const Project instance;
    return instance;
}

std::string project_text()
{
    base::json::Writer writer = answer_writer();
    project().write(writer);
    return *std::move(writer).finish();
}

void write_tree(base::json::Writer& writer, const base::json::Value& value)
{
    using Kind = base::json::Value::Kind;
    switch (value.kind())
    {
    case Kind::null:
        writer.null_value();
        return;
    case Kind::boolean:
        writer.boolean(value.as_boolean());
        return;
    case Kind::unsigned_integer:
        writer.unsigned_integer(value.as_unsigned());
        return;
    case Kind::negative_integer:
        writer.signed_integer(value.as_negative());
        return;
    case Kind::floating:
        writer.f64(value.as_float());
        return;
    case Kind::string:
        writer.string(value.as_string());
        return;
    case Kind::array:
        writer.begin_array();
        for (const base::json::Value& element : value.as_array())
            write_tree(writer, element);
        writer.end_array();
        return;
    case Kind::object:
        writer.begin_object();
        for (const base::json::Value::Member& member : value.as_object())
        {
            writer.key(member.key);
            write_tree(writer, member.value);
        }
        writer.end_object();
        return;
    }
}

// Writes with `write` into one buffer, grown before the timing starts.
template <class Write> void run_writes(benchmark::State& state, Write write)
{
    std::string buffer;
    std::size_t bytes = 0;
    for (int warm = 0; warm < 2; ++warm)
    {
        base::json::Writer writer = answer_writer(std::move(buffer));
        write(writer);
        buffer = *std::move(writer).finish();
        bytes = buffer.size();
    }
    for (auto _ : state)
    {
        base::json::Writer writer = answer_writer(std::move(buffer));
        write(writer);
        buffer = *std::move(writer).finish();
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_document_view_baseline(benchmark::State& state)
{
    const base::json::Value tree = *base::json::parse_value(project_text());
    run_writes(state, [&](base::json::Writer& writer) { write_tree(writer, tree); });
}
BENCHMARK(BM_document_view_baseline)->Unit(benchmark::kMillisecond);

void BM_document_view(benchmark::State& state)
{
    const Project& views = project();
    run_writes(state, [&](base::json::Writer& writer) { views.write(writer); });
}
BENCHMARK(BM_document_view)->Unit(benchmark::kMillisecond);

} // namespace protocol_answer_bench
