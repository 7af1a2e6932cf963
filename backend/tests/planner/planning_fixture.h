#pragma once
// What the planner's tests share: scripted draws, a holder of the planner's inputs, a plan applied as the
// project applies one (a group front to back, rolled back at its first refusal) and undone, and a fixture
// document whose clips refer to their parts in every way a removal must undo. Test thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/settings/settings.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/document/undo_label.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "corvane/src/document/document.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planning_fixture
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace planner = backend::planner;

// Expected plans, written the way a test table reads them.
inline edits::DocumentEdit on(const cd::ClipId& clip, edits::ClipEdit::Value edit)
{
    return edits::DocumentEdit{edits::DocumentEdit::Clip{clip, edits::ClipEdit{std::move(edit)}}};
}

template <class... Edits> std::vector<edits::DocumentEdit> list(Edits... listed)
{
    std::vector<edits::DocumentEdit> out;
    (out.push_back(std::move(listed)), ...);
    return out;
}

inline backend::workspace::project::PlannedEdit one(edits::DocumentEdit edit)
{
    return backend::workspace::project::PlannedEdit{
        backend::workspace::project::PlannedEdit::One{std::move(edit)}};
}

inline backend::workspace::project::PlannedEdit group(std::string label,
                                                      std::vector<edits::DocumentEdit> in_order)
{
    return backend::workspace::project::PlannedEdit{
        backend::workspace::project::PlannedEdit::Group{std::move(label), std::move(in_order)}};
}

// The undo label the project shows for the plan.
inline std::string label_of(const backend::workspace::project::PlannedEdit& plan)
{
    if (const auto* single = std::get_if<backend::workspace::project::PlannedEdit::One>(&plan.value))
        return edits::workspace_undo_label(single->edit);
    return std::get<backend::workspace::project::PlannedEdit::Group>(plan.value).label;
}

// Hands out the ids and seeds it was given, in order; running out fails the test.
class ScriptedDraws final : public planner::PlanDraws
{
public:
    explicit ScriptedDraws(std::vector<base::Uuid> uuids = {}, std::vector<std::uint64_t> seeds = {});

    base::Uuid uuid() override;
    std::uint64_t seed() override;

    std::size_t uuids_left() const noexcept { return uuids_.size(); }

private:
    std::deque<base::Uuid> uuids_;
    std::deque<std::uint64_t> seeds_;
};

// The inputs of one planning call, owned.
struct PlanningInputs
{
    cd::Document document;
    backend::settings::Settings settings;
    std::optional<std::filesystem::path> project_folder;
    planner::PendingImports imports;
    ScriptedDraws draws;

    planner::PlanInputs inputs() { return {document, settings, project_folder, imports, draws}; }
};

struct AppliedPlan
{
    // The refusal of the edit that stopped the plan; the document is then as it was.
    std::optional<edits::EditError> refusal;
    // The undo step: the inverses of the applied edits, the last edit's first.
    std::vector<edits::DocumentEdit> undo;
};

AppliedPlan apply_plan(cd::Document& document, backend::workspace::project::PlannedEdit plan);

// Applies an undo step; an inverse that does not apply fails the test.
void undo_plan(cd::Document& document, std::vector<edits::DocumentEdit> undo);

// The plan applies whole, changes the saved form, and its undo brings the saved form back to the byte.
void expect_applies_and_undoes(cd::Document document, backend::workspace::project::PlannedEdit plan);

// The core edit fixture's child-core document, with these references added:
//   Lead:    the LFO also drives the filter's cutoff (depth 0.5) and is the base of its resonance
//   Layers:  channel "Bus" (stereo: a gain, then a send into Main), fed by the lead layer's output instead of
//            Main; Drums sends into it as well; the random modulator drives the bus gain (depth 3), whose
//            base is the mix input, and switches the lead layer's "enabled:" input
//   Dice:    modulator "Sway" drives option dice_b's "weight:" input (depth 0.5) and is the base of that
//            option's cutoff
namespace ids
{
inline const cd::ChannelId layers_bus = document_edit_fixture::ids::id<cd::ChannelId>(0x81);
inline const cd::StepId layers_bus_gain = document_edit_fixture::ids::id<cd::StepId>(0x82);
inline const cd::StepId layers_bus_send = document_edit_fixture::ids::id<cd::StepId>(0x83);
inline const cd::StepId layers_drums_to_bus = document_edit_fixture::ids::id<cd::StepId>(0x84);
inline const cd::ModulatorId dice_sway = document_edit_fixture::ids::id<cd::ModulatorId>(0x85);
inline const cd::ClipInputId layers_solo = document_edit_fixture::ids::id<cd::ClipInputId>(0x86);
} // namespace ids

cd::InputPath lead_cutoff_param_target();
cd::InputPath lead_resonance_param_target();
cd::InputPath bus_gain_target();
cd::InputPath lead_layer_enabled_target();
cd::InputPath dice_b_weight_target();
cd::InputPath dice_b_cutoff_target();

cd::Document planning_document();

} // namespace planning_fixture
