#pragma once
// What drives the base of an input or one of its modulations, and the role in which it serves. Plain values.

#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvane::document::clip
{
class Clip;
}

namespace corvane::document
{

class Source
{
public:
    using Value = std::variant<ClipInputId, ModulatorId, clip::context::ContextKind>;

    static Source input(ClipInputId id) noexcept { return Source(Value(std::in_place_index<0>, id)); }
    static Source modulator(ModulatorId id) noexcept { return Source(Value(std::in_place_index<1>, id)); }
    static Source context(clip::context::ContextKind kind) noexcept
    {
        return Source(Value(std::in_place_index<2>, kind));
    }

    const Value& value() const noexcept { return value_; }
    const ClipInputId* as_input() const noexcept { return std::get_if<0>(&value_); }
    const ModulatorId* as_modulator() const noexcept { return std::get_if<1>(&value_); }
    const clip::context::ContextKind* as_context() const noexcept { return std::get_if<2>(&value_); }

    // The kind the source delivers in `clip`: an input its declared kind, a modulator and the tempo Decimal;
    // none for an input or a modulator the clip lacks.
    std::optional<ValueKind> value_kind(const clip::Clip& clip) const;

    // Same variant and identifier; any two context sources are equal, the tempo being the only context.
    friend bool operator==(const Source&, const Source&) = default;

    std::size_t hash() const noexcept;

private:
    explicit Source(Value value) noexcept : value_(value) {}

    Value value_;
};

enum class SourceRole : std::uint8_t
{
    base,
    modulation,
};

// "input 0f8e…", "modulator 0f8e…", "context Tempo": a phrase refusal texts embed.
std::string text(const Source& source);
// "Input(ClipInputId(…))", "Modulator(ModulatorId(…))", "Context(Tempo)".
void write_debug(DebugWriter& writer, const Source& source);
// "Base", "Modulation".
void write_debug(DebugWriter& writer, SourceRole role);

} // namespace corvane::document

template <> struct std::hash<corvane::document::Source>
{
    std::size_t operator()(const corvane::document::Source& source) const noexcept { return source.hash(); }
};
