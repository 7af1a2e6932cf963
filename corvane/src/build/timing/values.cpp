// Value keys compared, and time ranges brought to one domain.

#include "corvane/src/build/timing/values.h"

#include <bit>
#include <limits>

namespace corvane::build::timing
{

namespace
{

// True for the two bounds that scaling by a finite positive tempo leaves unchanged; negative
// infinity and NaN give false.
bool zero_or_unbounded(double bound) noexcept
{
    return bound == 0.0 || bound == std::numeric_limits<double>::infinity();
}

// Beats of a tempo spanning the shortest duration at the fastest tempo and the longest at the slowest.
TimeRange in_seconds(const TimeRange& range)
{
    const auto* beats = std::get_if<Domain::Beats>(&range.domain.value);
    if (beats == nullptr)
        return range;
    // The bounds take opposite ends of the tempo: [8, 8] beats at 60 to 120 bpm gives 8 * 60 / 120
    // = 4 and 8 * 60 / 60 = 8, so [4, 8] seconds. Neither bpm bound may be 0.
    return {Domain{Domain::Seconds{}}, range.min * 60.0 / beats->tempo.max_bpm,
            range.max * 60.0 / beats->tempo.min_bpm};
}

} // namespace

bool ValueKey::eq(const ValueKey& a, const ValueKey& b) noexcept
{
    const auto* varying = std::get_if<Varying>(&a.value);
    const auto* other = std::get_if<Varying>(&b.value);
    return eq_with_serials(a, varying != nullptr ? varying->serial : 0, b,
                           other != nullptr ? other->serial : 0);
}

// For Varying keys the serials come from the arguments, and those inside the keys are ignored.
// KeptKeyEqual relies on this: a key met with serial 3 and then rewritten in place to 7 must still
// compare as 3 while a map holds it.
bool ValueKey::eq_with_serials(const ValueKey& a, std::uint32_t a_serial, const ValueKey& b,
                               std::uint32_t b_serial) noexcept
{
    if (a.value.index() != b.value.index())
        return false;
    // Comparing bits makes a NaN equal to itself and keeps 0.0 apart from -0.0, in step with the
    // hash, which mixes the same bits.
    if (const auto* constant = std::get_if<Constant>(&a.value))
        return std::bit_cast<std::uint64_t>(constant->value) ==
               std::bit_cast<std::uint64_t>(std::get<Constant>(b.value).value);
    if (const auto* input = std::get_if<RootInput>(&a.value))
    {
        const auto& other = std::get<RootInput>(b.value);
        return input->clip == other.clip && input->input == other.input;
    }
    if (const auto* tempo = std::get_if<RootTempo>(&a.value))
        return tempo->clip == std::get<RootTempo>(b.value).clip;
    const auto& varying = std::get<Varying>(a.value);
    const auto& other = std::get<Varying>(b.value);
    return a_serial == b_serial && varying.clip == other.clip && varying.path == other.path;
}

std::size_t ValueKeyHash::operator()(const ValueKey& key) const noexcept
{
    const auto* varying = std::get_if<ValueKey::Varying>(&key.value);
    return with_serial(key, varying != nullptr ? varying->serial : 0);
}

// Must agree with eq_with_serials: only what that compares is mixed in, and the serial is the
// argument, so rewriting a held key's serial leaves its hash unchanged.
std::size_t ValueKeyHash::with_serial(const ValueKey& key, std::uint32_t serial) noexcept
{
    std::size_t hash = key.value.index();
    auto mix = [&](std::size_t x) { hash = (hash ^ x) * 0x100000001B3ull + (hash >> 29); };
    if (const auto* constant = std::get_if<ValueKey::Constant>(&key.value))
        mix(std::bit_cast<std::uint64_t>(constant->value));
    else if (const auto* input = std::get_if<ValueKey::RootInput>(&key.value))
    {
        mix(std::hash<document::ClipId>{}(input->clip));
        mix(std::hash<document::ClipInputId>{}(input->input));
    }
    else if (const auto* tempo = std::get_if<ValueKey::RootTempo>(&key.value))
        mix(std::hash<document::ClipId>{}(tempo->clip));
    else
    {
        // The path is left out: the serial and the clip already keep nearly every key apart.
        const auto& varying = std::get<ValueKey::Varying>(key.value);
        mix(serial);
        mix(std::hash<document::ClipId>{}(varying.clip));
    }
    return hash;
}

// Such a range, [0, 0] or [0, infinity] for example, has the same bounds in beats and in seconds,
// so align can relabel it without converting.
bool TimeRange::tempo_free() const noexcept
{
    return zero_or_unbounded(min) && zero_or_unbounded(max);
}

std::pair<TimeRange, TimeRange> TimeRange::align(const TimeRange& a, const TimeRange& b)
{
    if (a.domain.value.index() == b.domain.value.index())
    {
        // Equal kinds suffice for seconds, but beats are comparable only under an equal tempo.
        const auto* a_beats = std::get_if<Domain::Beats>(&a.domain.value);
        if (a_beats == nullptr || a_beats->tempo == std::get<Domain::Beats>(b.domain.value).tempo)
            return {a, b};
    }
    // Relabelling keeps the other range exact: [0, 0] seconds beside [4, 8] beats becomes [0, 0]
    // beats, and the tempo dependence survives.
    if (a.tempo_free())
        return {TimeRange{b.domain, a.min, a.max}, b};
    if (b.tempo_free())
        return {a, TimeRange{a.domain, b.min, b.max}};
    // Seconds are the common ground left, at the cost of width: [4, 8] beats at 60 to 120 bpm
    // becomes [2, 8] seconds, no longer tied to the tempo's key.
    return {in_seconds(a), in_seconds(b)};
}

} // namespace corvane::build::timing
