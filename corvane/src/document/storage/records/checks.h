#pragma once
// The stored records' own checks, made as each record is read: it is read by its table (a list or pair list
// by its codec), then checked at once, and a refusal ends the read with the check's text at the place reading
// stopped. A check only accepts or refuses; nothing read is corrected. Here the catalogue of their texts. Any
// thread; no state.

#include "base/src/json/codec.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::document::storage::records
{

inline constexpr std::string_view clip_range_out_of_order =
    "clip range boundaries are out of order: expected head_start <= body_start <= tail_start <= tail_end";
inline constexpr std::string_view expect_finite_f32 = "expected a finite number within f32 range";
inline constexpr std::string_view span_overflows_f32 = "the span between `min` and `max` overflows f32";
// The largest magnitude of an integer input's default and bounds: what a 32-bit float holds exactly.
inline constexpr std::int32_t integer_input_limit = 16777216;

// A tick count in beats: the shortest positional text that reads back, no exponent, no fraction when whole.
std::string ticks_in_beats(std::int64_t ticks);
// "`tail_end` is 9223372036854775808 frames; a clip range holds at most 9223372036854775807".
std::string frame_bound_too_large(std::string_view field, std::uint64_t frames);
// "a notes clip's `body_length` is -0.5 beats; it can't be negative".
std::string negative_notes_body(std::int64_t ticks);
// "the body is -1 beats long".
std::string negative_timeline_body(std::int64_t ticks);
// "lane <id> is listed twice", "instance <id> is placed twice".
std::string lane_listed_twice(std::string_view id_text);
std::string instance_placed_twice(std::string_view id_text);
// "expected a whole number within ±16777216, got -16777217".
std::string integer_out_of_range(std::int32_t value);
// "input <id> is listed more than once".
std::string item_listed_more_than_once(std::string_view item_word, std::string_view id_text);
// "nothing drives <path>, but it is listed".
std::string nothing_drives(std::string_view path_debug_text);
// "<source> drives <path> more than once".
std::string drives_more_than_once(std::string_view source_debug_text, std::string_view path_debug_text);

// A type read by `Shape` and then checked by its check_stored (found by argument lookup), which returns the
// refusal without a place.
template <class T, class Shape> struct CheckedCodec
{
    template <class Source> static base::Result<void> read(Source& source, T& out)
    {
        BASE_JSON_TRY(Shape::read(source, out));
        auto checked = check_stored(out);
        if (!checked)
            return base::fail(source.error_at(checked.error().message));
        return {};
    }
    static void write(base::json::Writer& writer, const T& value) { Shape::write(writer, value); }
};

// The ids of a list's items are distinct; the first id met a second time, in list order, is named.
template <class T>
base::Result<void> check_distinct_ids(const std::vector<T>& items, std::string_view item_word)
{
    std::set<decltype(T::id)> seen;
    for (const T& item : items)
        if (!seen.insert(item.id).second)
            return base::fail_message(item_listed_more_than_once(item_word, item.id.to_string()));
    return {};
}

} // namespace corvane::document::storage::records
