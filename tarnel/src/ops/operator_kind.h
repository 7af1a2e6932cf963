#pragma once
// The 62 operator kinds in their fixed order and their names. Plain values; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnel::ops
{

// The numbers are fixed: every dispatch over operators is a table over this order. Kinds 0 to 44 are the
// language's standard operators, 45 to 61 the engine's device and clip operators. The processor kinds share
// numbers 0 to 57 only; never derive a processor kind from 58 to 61.
enum class OperatorKind : std::uint8_t
{
    constant = 0,
    merge = 1,
    split = 2,
    channel = 3,
    splice_at = 4,
    event_merge = 5,
    all = 6,
    none = 7,
    any = 8,
    not_ = 9, // `not` is a C++ keyword
    abs = 10,
    add = 11,
    atan2 = 12,
    ceil = 13,
    clamp = 14,
    cos = 15,
    div = 16,
    exp = 17,
    floor = 18,
    fract = 19,
    log = 20,
    modulo = 21,
    mul = 22,
    negate = 23,
    pow = 24,
    remainder = 25,
    round = 26,
    sqrt = 27,
    sub = 28,
    tan = 29,
    trunc = 30,
    equal = 31,
    not_equal = 32,
    less_than = 33,
    less_or_equal = 34,
    greater_than = 35,
    greater_or_equal = 36,
    min = 37,
    max = 38,
    random_bool = 39,
    hash_float_uniform = 40,
    latch = 41,
    sin = 42,
    rms = 43,
    peak = 44,
    filter = 45,
    compressor = 46,
    chorus = 47,
    flanger = 48,
    delay = 49,
    db_to_amp = 50,
    position = 51,
    pan = 52,
    activity_detector = 53,
    note_activity_meter = 54,
    tremolo = 55,
    distortion = 56,
    bitcrusher = 57,
    notes_operator = 58,
    timeline_clock = 59,
    subtractive_operator = 60,
    audio_operator = 61,
};

inline constexpr std::size_t operator_kind_count = 62;

constexpr std::uint8_t code(OperatorKind kind) noexcept
{
    return static_cast<std::uint8_t>(kind);
}

// The kind's name as messages print it: "Constant", "Add", "AudioOperator".
constexpr std::string_view name(OperatorKind kind) noexcept
{
    constexpr std::array<std::string_view, operator_kind_count> names = {
        "Constant",
        "Merge",
        "Split",
        "Channel",
        "SpliceAt",
        "EventMerge",
        "All",
        "None",
        "Any",
        "Not",
        "Abs",
        "Add",
        "Atan2",
        "Ceil",
        "Clamp",
        "Cos",
        "Div",
        "Exp",
        "Floor",
        "Fract",
        "Log",
        "Modulo",
        "Mul",
        "Negate",
        "Pow",
        "Remainder",
        "Round",
        "Sqrt",
        "Sub",
        "Tan",
        "Trunc",
        "Equal",
        "NotEqual",
        "LessThan",
        "LessOrEqual",
        "GreaterThan",
        "GreaterOrEqual",
        "Min",
        "Max",
        "RandomBool",
        "HashFloatUniform",
        "Latch",
        "Sin",
        "Rms",
        "Peak",
        "Filter",
        "Compressor",
        "Chorus",
        "Flanger",
        "Delay",
        "DbToAmp",
        "Position",
        "Pan",
        "ActivityDetector",
        "NoteActivityMeter",
        "Tremolo",
        "Distortion",
        "Bitcrusher",
        "NotesOperator",
        "TimelineClock",
        "SubtractiveOperator",
        "AudioOperator",
    };
    return names[code(kind)];
}

} // namespace tarnel::ops
