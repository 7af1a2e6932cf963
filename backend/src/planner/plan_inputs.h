#pragma once
// What planning a mutation reads: the project's document (never written), the settings, the project folder,
// the asset entries its import step prepared, and the source of fresh ids and seeds for records a mutation
// does not name. State thread; the inputs live for one planning call.

#include "backend/src/settings/settings.h"
#include "backend/src/workspace/project/assets/import_audio.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace backend::planner
{

namespace cd = corvane::document;

using workspace::project::assets::PendingImports;

// Fresh version-4 ids and 64-bit seeds. Tests script their own.
class PlanDraws
{
public:
    virtual ~PlanDraws() = default;

    virtual base::Uuid uuid() = 0;
    virtual std::uint64_t seed() = 0;

    template <class Id> Id new_id() { return Id{uuid()}; }
};

// The operating system's draws: a version-4 UUID per id, and a seed from a per-thread generator seeded once
// from the system's random source.
class SystemDraws final : public PlanDraws
{
public:
    base::Uuid uuid() override;
    std::uint64_t seed() override;
};

struct PlanInputs
{
    const cd::Document& document;
    // Only the default colour of a new clip's kind.
    const settings::Settings& settings;
    // None while the project has never been saved.
    const std::optional<std::filesystem::path>& project_folder;
    const PendingImports& imports;
    PlanDraws& draws;
};

} // namespace backend::planner
