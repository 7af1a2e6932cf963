#pragma once
// What timing knows of values without running anything: durations in seconds or in beats of a tempo, the
// identity of a numeric value, its range, a tempo, what is known of a flag, and the situation a clip is timed
// in. Plain values; build thread.

#include "corvane/src/document/input_path.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <variant>

namespace corvane::build::timing
{

// The identity of a numeric value, so that two ranges can be recognised as one quantity.
struct ValueKey
{
    // Fixed by the document.
    struct Constant
    {
        double value = 0.0;
    };
    // The default of an input of a clip timed as a root.
    struct RootInput
    {
        document::ClipId clip;
        document::ClipInputId input;
    };
    // The document's tempo as handed to a clip timed as a root.
    struct RootTempo
    {
        document::ClipId clip;
    };
    // A value that can change while the document plays; the serial keeps two of them apart unless one was
    // copied from the other.
    struct Varying
    {
        document::InputPath path;
        document::ClipId clip;
        std::uint32_t serial = 0;
    };

    std::variant<Constant, RootInput, RootTempo, Varying> value;

    // Same variant and equal fields; a constant compares its bit pattern, so 0.0 and -0.0 differ.
    static bool eq(const ValueKey& a, const ValueKey& b) noexcept;
    // eq of the keys as they would be with these serials, for a key whose holder has since changed its
    // serial; a serial is read only for a Varying key.
    static bool eq_with_serials(const ValueKey& a, std::uint32_t a_serial, const ValueKey& b,
                                std::uint32_t b_serial) noexcept;
    friend bool operator==(const ValueKey& a, const ValueKey& b) noexcept { return eq(a, b); }
};

// Agrees with ValueKey::eq: equal keys hash alike.
struct ValueKeyHash
{
    std::size_t operator()(const ValueKey& key) const noexcept;
    // The hash of the key as it would be with this serial, read only for a Varying key.
    static std::size_t with_serial(const ValueKey& key, std::uint32_t serial) noexcept;
};

// A numeric value known to lie in [min, max].
struct ValueRange
{
    ValueKey key;
    double min = 0.0;
    double max = 0.0;

    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// A range of beats per minute.
struct Tempo
{
    ValueKey key;
    double min_bpm = 0.0;
    double max_bpm = 0.0;

    // The same tempo: equal bounds (NaN never equal), then equal keys.
    friend bool operator==(const Tempo& a, const Tempo& b) noexcept
    {
        return a.min_bpm == b.min_bpm && a.max_bpm == b.max_bpm && a.key == b.key;
    }
};

struct Domain
{
    struct Seconds
    {
        friend bool operator==(const Seconds&, const Seconds&) = default;
    };
    struct Beats
    {
        Tempo tempo;
        friend bool operator==(const Beats&, const Beats&) = default;
    };

    std::variant<Seconds, Beats> value;

    friend bool operator==(const Domain&, const Domain&) = default;
};

// A duration between min and max in the domain's unit; either bound may be +infinity.
struct TimeRange
{
    Domain domain;
    double min = 0.0;
    double max = 0.0;

    // Each bound 0 (-0.0 too) or +infinity: the range means the same in every domain.
    bool tempo_free() const noexcept;

    // The pair in one domain: kept when already in one; a tempo-free side takes the other's domain;
    // otherwise both in seconds, beats of T spanning [min × 60 / T.max_bpm, max × 60 / T.min_bpm].
    static std::pair<TimeRange, TimeRange> align(const TimeRange& a, const TimeRange& b);

    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// What timing knows of a boolean value.
enum class Reach : std::uint8_t
{
    never = 0,
    always = 1,
    sometimes = 2,
};

// A bound input's value as timing sees it.
struct ResolvedValue
{
    struct Number
    {
        ValueRange range;
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Flag
    {
        Reach reach = Reach::sometimes;
        friend bool operator==(const Flag&, const Flag&) = default;
    };

    std::variant<Number, Flag> value;

    friend bool operator==(const ResolvedValue&, const ResolvedValue&) = default;
};

// The situation a clip is timed in: one value per input of the clip and the tempo handed to it.
struct InputContext
{
    std::unordered_map<document::ClipInputId, ResolvedValue> inputs;
    ResolvedValue tempo;

    friend bool operator==(const InputContext&, const InputContext&) = default;
};

} // namespace corvane::build::timing
