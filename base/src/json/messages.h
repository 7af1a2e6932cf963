#pragma once
// The JSON toolkit's message catalogue: generic syntax texts and the composer of read errors. Any thread;
// plain functions building texts, no state.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace base::json
{

// Syntax errors, worded as the JSON reader reports them (a position follows when read from text).
namespace text
{
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma = "expected `,` or `}`";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
inline constexpr std::string_view uuid_failed = "UUID parsing failed: ";
inline constexpr std::string_view not_finite = "number is not finite";
inline constexpr std::string_view path_not_utf8 = "path contains invalid UTF-8 characters";

// Node descriptions and expectations that are fixed words.
inline constexpr std::string_view null_node = "null";
inline constexpr std::string_view sequence_node = "sequence";
inline constexpr std::string_view map_node = "map";
inline constexpr std::string_view unit_variant_node = "unit variant";
inline constexpr std::string_view expect_sequence = "a sequence";
inline constexpr std::string_view expect_map = "a map";
inline constexpr std::string_view expect_string = "a string";
inline constexpr std::string_view expect_path = "path string";
inline constexpr std::string_view expect_boolean = "a boolean";
inline constexpr std::string_view expect_uuid = "a formatted UUID string";
inline constexpr std::string_view expect_keyed_uuid = "a UUID whose low 64 bits are not all zero";
inline constexpr std::string_view expect_f32 = "f32";
inline constexpr std::string_view expect_f64 = "f64";
inline constexpr std::string_view expect_nonzero_u32 = "a nonzero u32";
inline constexpr std::string_view expect_variant_identifier = "variant identifier";
// A member's key that is no string: a parsed object never has one, so no read gives it.
inline constexpr std::string_view expect_field_identifier = "field identifier";
inline constexpr std::string_view expect_unit = "unit";
inline constexpr std::string_view expect_newtype_variant = "newtype variant";
inline constexpr std::string_view expect_struct_variant = "struct variant";
inline constexpr std::string_view expect_string_or_map = "string or map";
inline constexpr std::string_view expect_single_key_map = "map with a single key";
inline constexpr std::string_view expect_fewer_elements = "fewer elements in array";
} // namespace text

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// `names` in declaration order: one alone, two joined by " or ", more after "one of ".
std::string unknown_variant(std::string_view met, std::span<const std::string_view> names);
// A member a record that refuses unknown members does not have, with its keys in the same form.
std::string unknown_field(std::string_view met, std::span<const std::string_view> names);

std::string describe_boolean(bool value);
std::string describe_unsigned(std::uint64_t value);
std::string describe_negative(std::int64_t value);
std::string describe_float(double value);
std::string describe_string(std::string_view value);

// "struct X with 3 elements", "struct variant T::V with 1 element": `subject` is "struct X" or the like.
std::string count_text(std::string_view subject, std::size_t count);
// "2 elements in sequence", "1 element in sequence".
std::string sequence_count_text(std::size_t count);
std::string variant_index_text(std::size_t variant_count);
// A wire name as a model name: "audio_engine" gives "AudioEngine".
std::string model_name(std::string_view wire_name);

} // namespace base::json
