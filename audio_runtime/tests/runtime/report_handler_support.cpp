#include "report_handler_support.h"

#include "tarnel/src/program/program.h"
#include "tarnel/src/run/error.h"

#include <bit>

namespace audio_runtime::runtime::testing
{

using tarnel::program::Stage;

void LineSink::write(const base::log::Record& record)
{
    if (record.target != log_target)
        return;
    LogLine line{record.level, std::string(record.message), {}};
    for (const base::log::Field& field : record.fields)
        line.fields.emplace_back(std::string(field.key), field.value);
    lines.push_back(std::move(line));
}

std::vector<std::string> LineSink::messages() const
{
    std::vector<std::string> out;
    for (const LogLine& line : lines)
        out.push_back(line.message);
    return out;
}

std::shared_ptr<corvane::run::BuildResolver> make_resolver(std::vector<corvane::build::ProbeRecord> probes)
{
    auto program = std::make_shared<tarnel::program::Program>();
    const tarnel::program::StageOperand operand{tarnel::program::StageOperand::StreamConstant{0}};
    tarnel::program::Pipeline outer;
    Stage::Call call{operand, operand, {}, {}, {}, {}, tarnel::program::PipelineIndex{1}, 0};
    call.origin.push_back({1, called_instance.uuid.bytes(), 0});
    outer.stages.emplace_back(std::move(call));
    Stage::EmitEvent emit{operand, std::nullopt, {}};
    emit.origin.push_back({42, {}, 3});
    outer.stages.emplace_back(std::move(emit));
    outer.stages.emplace_back(Stage::Process{});
    outer.stages.emplace_back(Stage::Copy{operand, {}});
    tarnel::program::Pipeline inner;
    inner.stages.emplace_back(Stage::EmitEvent{operand, std::nullopt, {}});
    program->pipelines.emplace_back(std::move(outer));
    program->pipelines.emplace_back(std::move(inner));
    program->pipelines.emplace_back(std::nullopt);

    auto resolver = std::make_shared<corvane::run::BuildResolver>();
    resolver->probes = std::move(probes);
    resolver->program = std::move(program);
    resolver->clip_pipelines.insert(voice_clip, tarnel::program::PipelineIndex{0});
    resolver->instance_clips = corvane::run::new_instance_clips();
    resolver->instance_clips.emplace(called_instance, called_clip);
    resolver->core_symbols.emplace(choice_clip, corvane::build::CoreSummary{3, 4});
    resolver->core_symbols.emplace(voice_clip, corvane::build::CoreSummary{0, 0});
    return resolver;
}

HandlerFixture::HandlerFixture()
    : handler(shared, [this] { return now; }), link{std::make_shared<std::atomic<std::uint64_t>>(0), 4,
                                                    std::make_shared<std::atomic<std::uint64_t>>(0)}
{
    shared->registry.running = 1;
    shared->registry.run_number = run;
    shared->service_link.link.emplace(run, link);
    shared->subscribers.callbacks.emplace(
        0, [this](std::uint64_t batch_run, const std::vector<RuntimeUpdate>& list)
        { delivered.emplace_back(batch_run, list); });
    base::log::set_sink(&sink);
}

HandlerFixture::~HandlerFixture()
{
    base::log::set_sink(nullptr);
}

void HandlerFixture::install(std::shared_ptr<corvane::run::BuildResolver> resolver, std::uint64_t generation)
{
    shared->resolvers.send(generation, std::move(resolver));
    handle(records(RunnerUpdate(updates::ProgramSwapped{generation, true, 0})));
}

void HandlerFixture::handle(std::vector<RunnerUpdate> records, std::uint64_t batch_run)
{
    parvo::loop::ReportBatch batch{records, batch_run};
    handler.handle_reports(batch);
}

std::vector<RuntimeUpdate> HandlerFixture::updates() const
{
    std::vector<RuntimeUpdate> out;
    for (const auto& [batch_run, list] : delivered)
        out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::vector<Reading> HandlerFixture::readings() const
{
    std::vector<Reading> out;
    for (const RuntimeUpdate& update : updates())
        if (const auto* reading = std::get_if<Reading>(&update))
            out.push_back(*reading);
    return out;
}

RunnerUpdate timing(std::int64_t seconds, std::uint32_t nanoseconds, std::uint64_t playback_seconds)
{
    return RunnerUpdate(corvane::run::BlockTiming{seconds, nanoseconds, playback_seconds, 0, 0, 48000});
}

RunnerUpdate started(VoiceId voice, std::uint64_t pipeline, bool preview)
{
    updates::VoiceEvent event;
    event.event = corvane::run::VoiceEventKind::started;
    event.preview = preview;
    event.serial = voice;
    event.pipeline = pipeline;
    return RunnerUpdate(std::move(event));
}

RunnerUpdate ended(VoiceId voice)
{
    updates::VoiceEvent event;
    event.event = corvane::run::VoiceEventKind::ended;
    event.serial = voice;
    return RunnerUpdate(std::move(event));
}

RunnerUpdate failed(VoiceId voice)
{
    updates::VoiceEvent event;
    event.event = corvane::run::VoiceEventKind::failed;
    event.serial = voice;
    event.error = std::make_unique<tarnel::run::RunError>(
        tarnel::run::RunError::pipeline_failed({}, tarnel::run::errors::MissingInput{2}));
    return RunnerUpdate(std::move(event));
}

updates::EventPart first_part(std::uint32_t event_id, std::optional<std::vector<std::uint32_t>> words,
                              std::uint8_t element_type)
{
    updates::EventPart part;
    part.kind = words ? corvane::run::EventPartKind::first_with_atoms
                      : corvane::run::EventPartKind::first_without_payload;
    part.element_type = element_type;
    part.voice_serial = 1;
    part.event_id = event_id;
    part.place = {1, 0, 10, 30};
    part.chain_length = 1;
    part.frames.call_frames[0] = {0, 0};
    if (words)
    {
        part.payload_word_count = words->size();
        for (std::size_t i = 0; i < words->size() && i < corvane::run::payload_words_per_part; ++i)
            part.frames.payload_words[i] = (*words)[i];
    }
    return part;
}

} // namespace audio_runtime::runtime::testing
