#pragma once
// The conversions every planning arm shares: beat values to ticks, the finiteness of the numbers a mutation
// carries, palette colours, default clip names and the kind names of the planner's own kind refusals. Texts
// are tidied with the model's whitespace rules (corvane/src/document/whitespace.h). Plain functions.

#include "backend/src/protocol/request/clip_values.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/src/document/clip/modulation/mapping.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <string>

namespace backend::planner
{

namespace cd = corvane::document;
using workspace::project::MutationError;

// The largest tick count, either way, a planned position or length may hold: start plus length of two such
// values still fits in 64 bits.
inline constexpr std::int64_t max_planned_ticks = std::int64_t{1} << 62;

// round(value × ticks per beat), halves away from zero, computed exactly. A value that is not finite or whose
// ticks lie beyond ±max_planned_ticks is refused with InvalidValue rather than clamped, which would plan a
// position the user never asked for.
base::Result<cd::clip::core::timeline::Beats, MutationError> beats_from_value(double value);

// Refuses with InvalidValue a pitch, velocity, depth or decimal that is not finite. Other scalar kinds and
// the bool mapping pass.
base::Result<void, MutationError> require_finite(double value);
base::Result<void, MutationError> require_finite(const cd::ScalarValue& value);
base::Result<void, MutationError> require_finite(const cd::clip::modulation::ModulationMapping& mapping);

// Palette indices 0 to 15 unchanged, any larger one 0.
cd::clip::ClipColor palette_color(protocol::request::ClipColor color) noexcept;

// "Audio", "Stack", "Sequence", "Choice", "Loop", "Notes", "Timeline".
std::string default_clip_name(cd::clip::core::ClipCoreKind kind);

// The kinds the planner checks itself; the clip-edit check words every other mismatch.
enum class PlannerKindCheck : std::uint8_t
{
    choice,
    loop,
    timeline,
};

// The refusal of a clip that is not a choice ("Choice"), a loop ("Loop") or a timeline ("timeline").
MutationError wrong_clip_kind(PlannerKindCheck required);

} // namespace backend::planner
