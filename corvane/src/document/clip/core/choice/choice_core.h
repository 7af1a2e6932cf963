#pragma once
// The choice core: plays one of its options, picked by the "selection" core input or drawn at random with
// per-option weights. Plain record.

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace corvane::document::clip::core::choice
{

struct ChoiceMode
{
    struct Selection
    {
        friend bool operator==(const Selection&, const Selection&) = default;
    };
    struct Random
    {
        std::uint64_t seed;
        friend bool operator==(const Random&, const Random&) = default;
    };

    std::variant<Selection, Random> value;

    bool is_random() const noexcept { return std::holds_alternative<Random>(value); }

    friend bool operator==(const ChoiceMode&, const ChoiceMode&) = default;
};

struct ChoiceCore
{
    // In option order.
    std::vector<InstanceId> options;
    ChoiceMode mode;

    // "weight:" and the option's hyphenated id.
    static CoreInputId weight_input_id(InstanceId option);
    // The ids a choice with these options declares in `mode`: one "weight:" id per option when random, else
    // "selection".
    static std::vector<CoreInputId> mode_input_ids(std::span<const InstanceId> options,
                                                   const ChoiceMode& mode);

    // The ids declared in the current mode and not in `other`, in declared order: what changing to `other`
    // removes.
    std::vector<CoreInputId> selection_options(const ChoiceMode& other) const;
    std::vector<CoreInputId> core_input_ids() const { return mode_input_ids(options, mode); }
    // Selection: "Selection", an integer over the option indexes. Random: "Option <n> Weight", a decimal from
    // 0 with a stated depth bound.
    std::optional<io::CoreInputSpec> core_input_spec(const CoreInputId& id) const;

    friend bool operator==(const ChoiceCore&, const ChoiceCore&) = default;
};

} // namespace corvane::document::clip::core::choice
