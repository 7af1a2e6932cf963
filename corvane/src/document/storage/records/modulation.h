/*
 * Describes how a clip's values are modulated and how that is stored as JSON. A ModulationV13
 * belongs to one target: an optional base source, then a list of sources that each pair a source
 * kind with a mapping. A source kind refers to a modulator by id, and the modulators themselves
 * are stored as a separate list of ModulatorV8, whose codec also rejects repeated ids. The larger
 * types have their codecs instantiated in modulation.cpp; the small ones are compiled into the
 * codecs of the types that hold them.
 */
#pragma once
// Stored modulation records: what drives an input (a clip input, a modulator or a context), how its value is
// mapped, the target's base and sources together, and the clip's modulators. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/checks.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/storage/records/values.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// The order of the alternatives is used in three places: the tags below, the sort order and the
// table of names in write_debug, which is indexed by position. A new alternative has to be added
// to each.
struct ModulationSourceKindV11 : std::variant<ClipInputId, ModulatorId, ContextKindV11>
{
    using variant::variant;

    // Orders by alternative first and by value second, so an input sorts before a modulator and a
    // modulator before a context, whatever their ids. Defaulting this also provides ==, which the
    // records holding a source kind rely on.
    friend auto operator<=>(const ModulationSourceKindV11&, const ModulationSourceKindV11&) = default;
};
constexpr auto json_union(std::type_identity<ModulationSourceKindV11>)
{
    using base::json::variant;
    return base::json::external_union<ModulationSourceKindV11>(
        "ModulationSourceKindV11", variant<0>("input"), variant<1>("modulator"), variant<2>("context"));
}
// "Input(ClipInputId(…))", "Modulator(ModulatorId(…))", "Context(Tempo)".
void write_debug(DebugWriter& writer, const ModulationSourceKindV11& kind);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulationSourceKindV11>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulationSourceKindV11>
{
};
// The explicit specialization precedes ModulationSourceV11 and ModulationV13, which both contain a
// source kind, so their codecs pick it up.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulationSourceKindV11>;

namespace corvane::document::storage::records
{

struct NumberMappingV1
{
    float depth = 0;

    // Compares the float exactly: 0 equals -0, and a NaN depth would make a mapping unequal to
    // itself.
    friend bool operator==(const NumberMappingV1&, const NumberMappingV1&) = default;
};
constexpr auto json_record(std::type_identity<NumberMappingV1>)
{
    // "Number" is the name given to the record; the tag that marks it in a file is the lower-case
    // "number" of the union below.
    return base::json::record<NumberMappingV1>("Number", base::json::field<&NumberMappingV1::depth>("depth"));
}
// Has no fields and no json_record: the tag is all there is to store, and two of these are equal.
struct BoolMappingV1
{
    friend bool operator==(const BoolMappingV1&, const BoolMappingV1&) = default;
};

// Tagged by "type" inside the record: {"type": "number", "depth": 0.5} or {"type": "bool"}.
struct ModulationMappingV1 : std::variant<NumberMappingV1, BoolMappingV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<ModulationMappingV1>)
{
    using base::json::variant;
    // The tag shares one object with the fields of the mapping, so a mapping record must not have
    // a field called "type" itself.
    return base::json::named_internal_union<ModulationMappingV1>("ModulationMappingV1", "type",
                                                                 variant<0>("number"), variant<1>("bool"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulationMappingV1>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulationMappingV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulationMappingV1>;

namespace corvane::document::storage::records
{

// Has equality but no ordering, as its mapping offers none; sort such entries by `source` if an
// order is needed.
struct ModulationSourceV11
{
    ModulationSourceKindV11 source;
    ModulationMappingV1 mapping;

    friend bool operator==(const ModulationSourceV11&, const ModulationSourceV11&) = default;
};
constexpr auto json_record(std::type_identity<ModulationSourceV11>)
{
    using base::json::field;
    return base::json::record<ModulationSourceV11>("ModulationSourceV11",
                                                   field<&ModulationSourceV11::source>("source"),
                                                   field<&ModulationSourceV11::mapping>("mapping"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulationSourceV11>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulationSourceV11>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulationSourceV11>;

namespace corvane::document::storage::records
{

// A target's base source and the sources laid onto it.
struct ModulationV13
{
    // A bare source kind with no mapping, unlike the entries of `sources`. Empty means that the
    // target has no base source, which is different from a default source kind: that would be an
    // input with a default id.
    std::optional<ModulationSourceKindV11> base;
    std::vector<ModulationSourceV11> sources;

    // Compares `sources` in order, so the same sources listed differently make unequal records.
    friend bool operator==(const ModulationV13&, const ModulationV13&) = default;
};
constexpr auto json_record(std::type_identity<ModulationV13>)
{
    using base::json::field;
    return base::json::record<ModulationV13>("ModulationV13", field<&ModulationV13::base>("base"),
                                             field<&ModulationV13::sources>("sources"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulationV13>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ModulationV13>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulationV13>;

namespace corvane::document::storage::records
{

struct LfoModulatorV1
{
    float frequency = 0;
    bool bipolar = false;

    friend bool operator==(const LfoModulatorV1&, const LfoModulatorV1&) = default;
};
constexpr auto json_record(std::type_identity<LfoModulatorV1>)
{
    using base::json::field;
    return base::json::record<LfoModulatorV1>("LfoModulatorV1",
                                              field<&LfoModulatorV1::frequency>("frequency"),
                                              field<&LfoModulatorV1::bipolar>("bipolar"));
}

// `bipolar` comes first here but second in LfoModulatorV1; mind this when building either from a
// braced list.
struct RandomModulatorV5
{
    bool bipolar = false;
    // Uses the full 64 bits, so it must not pass through a double on its way: 9007199254740993
    // would come back as 9007199254740992.
    std::uint64_t seed = 0;

    friend bool operator==(const RandomModulatorV5&, const RandomModulatorV5&) = default;
};
constexpr auto json_record(std::type_identity<RandomModulatorV5>)
{
    using base::json::field;
    return base::json::record<RandomModulatorV5>("RandomModulatorV5",
                                                 field<&RandomModulatorV5::bipolar>("bipolar"),
                                                 field<&RandomModulatorV5::seed>("seed"));
}

// Random is the first alternative, so a ModulatorV8 without content given is a random modulator
// with seed 0 and not an LFO.
struct ModulatorContentV8 : std::variant<RandomModulatorV5, LfoModulatorV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<ModulatorContentV8>)
{
    using base::json::newtype_variant;
    return base::json::external_union<ModulatorContentV8>("ModulatorContentV8", newtype_variant<0>("random"),
                                                          newtype_variant<1>("lfo"));
}

struct ModulatorV8
{
    // What the modulator alternative of a source kind refers to; were two modulators to share it,
    // such a reference would be ambiguous, hence the check on the list.
    ModulatorId id;
    std::optional<std::string> name;
    ModulatorContentV8 content;

    friend bool operator==(const ModulatorV8&, const ModulatorV8&) = default;
};
constexpr auto json_record(std::type_identity<ModulatorV8>)
{
    using base::json::field;
    return base::json::record<ModulatorV8>("ModulatorV8", field<&ModulatorV8::id>("id"),
                                           field<&ModulatorV8::name>("name"),
                                           field<&ModulatorV8::content>("content"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulatorV8>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ModulatorV8>
{
};
// Covers one modulator. A single record cannot show that its id is repeated, so that rule is left
// to the codec of the list.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulatorV8>;

namespace corvane::document::storage::records
{

// A clip's modulators: no id twice, compared once the whole list is read.
base::Result<void> check_stored(const std::vector<ModulatorV8>& modulators);

} // namespace corvane::document::storage::records

// Replaces the general list codec for this element type: the list is read by ListCodec, then
// passed to check_stored. ListCodec is named directly because Codec of the vector is this very
// specialization. Code that reads a modulator list must see this declaration first, or the general
// codec would be chosen and repeated ids, such as 1, 2, 1, would go unnoticed.
template <>
struct base::json::Codec<std::vector<corvane::document::storage::records::ModulatorV8>>
    : corvane::document::storage::records::CheckedCodec<
          std::vector<corvane::document::storage::records::ModulatorV8>,
          base::json::ListCodec<corvane::document::storage::records::ModulatorV8>>
{
};

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
