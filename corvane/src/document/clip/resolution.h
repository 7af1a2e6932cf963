#pragma once
// A clip resolved for the clip view: every clip input and core input declaration in view form, the clip's
// descriptive fields and its wiring as lists. Plain values, built on the control thread.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/modulation/resolved_input.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::document::clip
{

// One entry of the clip's modulation map. The target stays an `InputPath`: the mapping turns it into the
// view's form when it copies the record.
struct ResolvedModulation
{
    InputPath target;
    std::optional<Source> base;
    std::vector<modulation::ModulationSource> sources;

    friend bool operator==(const ResolvedModulation&, const ResolvedModulation&) = default;
};

struct ClipResolution
{
    std::string description;
    std::vector<ClipInputId> input_order;
    // The lists from maps follow the maps' iteration order, which differs between runs.
    std::vector<ResolvedModulation> modulations;
    std::vector<std::pair<mixer::ChannelSource, ChannelId>> outputs;
    std::vector<InstanceId> instances;
    std::optional<std::string> name;
    std::unordered_map<ClipInputId, modulation::ResolvedInput> inputs;
    // Keyed by the core input id's text; only ids the core both lists and declares.
    std::unordered_map<std::string, modulation::ResolvedInput> core_inputs;
    std::unordered_map<std::string, ScalarValue> core_input_values;
    bool is_public = false;
    ClipColor color;
    // The core's tag (see `core::AnyClipCore::kind`).
    std::size_t kind = 0;
};

// The core inputs keyed by text: each listed id with a declaration, in list order (a repeated id replaces its
// entry); an id without one is left out.
std::unordered_map<std::string, modulation::ResolvedInput>
resolve_core_inputs(std::span<const CoreInputId> ids,
                    const std::function<std::optional<io::CoreInputSpec>(const CoreInputId&)>& spec_of);

} // namespace corvane::document::clip
