#pragma once
// Reading checks generated from a record's or an internally tagged union's toolkit table: the forms that
// must read (object members in every order, the tag anywhere, foreign keys beside the fields, array form by
// name and by index) and the shapes that must be refused, with their errors (short and long arrays, every
// set of missing fields, repeated fields, faulty tags and selectors). The caller gives one valid value per
// field and the value it reads as. Test thread.
//
// Usage: const VariantSample samples[] = {{{{"input", "\"cutoff\""}}, "struct variant Path::Core with 1
// element"},
//                                         ...};
//        expect_shape_cases(union_cases(union_shape<wire::Path>(), samples), deserialize_path, values);

#include "base/src/json/union.h"
#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend_test
{

// One read: it gives the caller's value number `reads_as`, or it fails with `error`.
struct ShapeCase
{
    std::string label;
    base::json::Value input;
    std::optional<std::size_t> reads_as;
    std::string error;
};

// An optional field that reads as none when it is absent or null, and the number of the caller's value that
// the record then reads as. A field that may only be left out (a list that is empty when absent) refuses
// null with `null_error`.
struct OptionalSample
{
    std::string key;
    std::size_t none_reads_as = 0;
    std::string null_error = {};
};

// A record's fields in declaration order, each its key and one valid JSON text, and the record's text in a
// short array's error ("struct X with 2 elements", "struct variant T::V with 1 element"). A unit variant has
// neither. Every optional field of the table is named once in `optional`. The keys are checked against the
// table's, so that the table is held to what the caller wrote.
struct VariantSample
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::string short_text;
    std::vector<OptionalSample> optional = {};
};

// Where a record stands: bare (a mutation's body), or behind its union's tag, which every object form then
// holds under `tag_key` and every array form as its first element.
struct RecordFrame
{
    std::string tag_key;
    std::optional<base::json::Value> tag;
};

// What the union checks need of a union's table.
struct UnionShape
{
    std::string_view type_name;
    std::string_view tag_key;
    std::span<const std::string_view> names;
    // Per variant: its record's fields, none for a unit variant.
    std::vector<std::span<const base::json::RecordField>> fields;
    // The top of a request: a variant index is refused as no variant identifier.
    bool tag_by_name_only = false;
};

template <class R> std::span<const base::json::RecordField> fields_of()
{
    if constexpr (base::json::HasRecordTable<R>)
        return base::json::record_table<R>.fields;
    else
        return {};
}

template <class U> UnionShape union_shape()
{
    constexpr auto& table = base::json::union_table<U>;
    return {table.name, table.tag_key, table.names,
            []<std::size_t... I>(std::index_sequence<I...>){
                return std::vector<std::span<const base::json::RecordField>>{
                    fields_of<base::json::detail::Alternative<U, I>>()...};
}
(std::make_index_sequence<table.names.size()>{}), table.tag_by_name_only
}; // namespace backend_test
}

// The JSON text, members as held (repeats kept), for traces.
std::string json_text(const base::json::Value& value);
// A JSON text read as written: members in text order, repeats kept, as a hand-built tree holds them.
base::json::Value as_written(std::string_view text);

// The record checks: the complete object in every member order and with foreign keys beside it (those read
// as value `reads_as`); each short array; one element too many; every set of fields left out that holds a
// required one; each optional field absent, null in the object and null in the array (those read as its
// none value, or refuse null), left off the array's end where it may be; each field given twice, an optional
// one also after null, the repeat holding a value no field reads; for a bare record, nodes that are neither
// object nor array.
std::vector<ShapeCase> record_cases(std::span<const base::json::RecordField> fields,
                                    const VariantSample& sample, const RecordFrame& frame,
                                    std::size_t reads_as);

// The union checks: per variant (value i reads as sample i) the record checks behind its tag, or for a unit
// variant foreign keys ignored and a non-empty rest refused; the tag by name and by index in both forms (an
// index refused where the tag must be a name), an index past the last, selectors of other kinds, a missing
// tag and nodes that are no union.
std::vector<ShapeCase> union_cases(const UnionShape& shape, std::span<const VariantSample> samples);

// Runs each case through `read` (a JSON value to a Result of T): a refusal's error whole, a read's value
// equal to `values[reads_as]`.
template <class T, class Read>
void expect_shape_cases(const std::vector<ShapeCase>& cases, Read read, std::span<const T> values)
{
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.label + ": " + json_text(c.input));
        auto got = read(c.input);
        if (!c.reads_as)
        {
            EXPECT_FALSE(got.ok());
            if (!got.ok())
            {
                EXPECT_EQ(got.error().message, c.error);
            }
            continue;
        }
        EXPECT_TRUE(got.ok()) << got.error().message;
        EXPECT_LT(*c.reads_as, values.size());
        if (got.ok() && *c.reads_as < values.size())
        {
            EXPECT_TRUE(*got == values[*c.reads_as]);
        }
    }
}

} // namespace backend_test
