// Planning and applying one edit on a clip of a 1,000-clip document against a deep copy of that clip: an edit
// that copies the clip or walks the other clips costs about as much as the copy or more. Each edit
// alternates between two values, so that every apply changes the document.

#include "backend/src/planner/plan_mutation.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace planner_bench
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace wire = backend::protocol::request;
using cd::clip::core::notes::NoteId;

template <class Id> Id numbered(std::uint64_t n, std::uint8_t kind)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    bytes[9] = kind;
    std::memcpy(bytes.data() + 10, &n, 6);
    return Id{base::Uuid{bytes}};
}

// Fresh ids counted up, so that the document is the same on every run.
class CountingDraws final : public backend::planner::PlanDraws
{
public:
    base::Uuid uuid() override { return numbered<cd::ClipId>(next_++, 0xff).uuid; }
    std::uint64_t seed() override { return next_++; }

private:
    std::uint64_t next_ = 0;
};

constexpr std::uint64_t clip_count = 1000;
const cd::ClipId target = numbered<cd::ClipId>(clip_count / 2, 1);
const cd::ChannelId out = numbered<cd::ChannelId>(1, 2);
const cd::StepId gain = numbered<cd::StepId>(17, 3);
const NoteId note = numbered<NoteId>(1, 4);

struct Planning
{
    cd::Document document = cd::Document::new_with_fresh_id(48000);
    backend::settings::Settings settings;
    backend::workspace::project::assets::PendingImports imports;
    CountingDraws draws;

    void apply(pm::ProjectMutation mutation)
    {
        auto plan = backend::planner::plan_mutation(document, settings, std::nullopt, imports,
                                                    std::move(mutation), draws);
        if (!plan.ok())
            base::fatal_stop("the benchmark's mutation is refused by the planner");
        auto* one = std::get_if<backend::workspace::project::PlannedEdit::One>(&plan->value);
        if (one == nullptr)
            base::fatal_stop("the benchmark's mutation plans a group");
        const edits::EditOutcome outcome = edits::apply_document_entry(document, std::move(one->edit));
        if (!std::holds_alternative<edits::EditOutcome::Applied>(outcome.value))
            base::fatal_stop("the benchmark's edit does not apply");
    }
};

// 1,000 notes clips; the one in the middle holds four stereo channels of four gain devices each and 128
// notes, so that a copy of it costs what a clip in use costs.
Planning planned_document()
{
    Planning planning;
    for (std::uint64_t n = 0; n < clip_count; ++n)
        planning.apply(pm::DocumentInsertNewClip{
            numbered<cd::ClipId>(n, 1), {cd::clip::NewClipArgs::Notes{}}, std::nullopt, std::nullopt});
    const auto stereo = cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::stereo);
    for (std::uint64_t channel = 1; channel <= 4; ++channel)
    {
        const cd::ChannelId id = numbered<cd::ChannelId>(channel, 2);
        planning.apply(pm::MixerInsertChannel{target, id, "Out", 0, stereo});
        for (std::uint64_t device = 1; device <= 4; ++device)
            planning.apply(pm::MixerInsertDevice{target, id, cd::clip::mixer::device::DeviceKind::gain, 0,
                                                 numbered<cd::StepId>(channel * 16 + device, 3)});
    }
    for (std::uint64_t n = 1; n <= 128; ++n)
        planning.apply(pm::NotesInsert{target, numbered<NoteId>(n, 4), 0.25 * static_cast<double>(n), 0.25,
                                       static_cast<float>(36 + n % 48), 0.5f});
    return planning;
}

pm::ProjectMutation edit(std::int64_t which, bool flip)
{
    switch (which)
    {
    case 0:
        return pm::SetInputValue{target, wire::input_path::DeviceParam{out, gain, "gain"},
                                 cd::ScalarValue::decimal(flip ? 0.25f : 0.5f)};
    case 1:
        return pm::NotesMove{target, note, flip ? 0.5 : 0.75, 60.0f};
    default:
        return pm::ClipRename{target, std::string(flip ? "Verse" : "Chorus")};
    }
}

void BM_plan_apply_edit_baseline(benchmark::State& state)
{
    const Planning planning = planned_document();
    const cd::clip::Clip& clip = *planning.document.clip(target);
    for (auto _ : state)
    {
        cd::clip::Clip copy = clip;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plan_apply_edit_baseline);

// Arg: 0 a device parameter's value, 1 a note move, 2 a clip rename.
void BM_plan_apply_edit(benchmark::State& state)
{
    Planning planning = planned_document();
    bool flip = false;
    for (auto _ : state)
    {
        planning.apply(edit(state.range(0), flip));
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plan_apply_edit)->Arg(0)->Arg(1)->Arg(2);

} // namespace planner_bench
