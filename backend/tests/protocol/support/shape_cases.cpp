/*
 * Generates inputs for JSON record and union readers, each paired with either the index of the
 * value it must read as or the exact text of its refusal. The record generator derives its inputs
 * from a field table and one sample; the union generator runs it for each variant that has fields,
 * once per accepted spelling of the tag, and adds cases for unit variants, bad tags and nodes that
 * are no union. Neither calls the reader under test: the finished list goes back to the caller. A
 * sample that does not match its table is reported as a test failure and contributes no cases.
 */
#include "backend/tests/protocol/support/shape_cases.h"

#include "base/src/json/reader.h"
#include "base/src/json/value_source.h"
#include "base/src/json/writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <numeric>

namespace backend_test
{

namespace
{

using base::json::Value;
using Member = Value::Member;

void write_json(base::json::Writer& writer, const Value& value)
{
    switch (value.kind())
    {
    case Value::Kind::null:
        writer.null_value();
        return;
    case Value::Kind::boolean:
        writer.boolean(value.as_boolean());
        return;
    case Value::Kind::unsigned_integer:
        writer.unsigned_integer(value.as_unsigned());
        return;
    case Value::Kind::negative_integer:
        writer.signed_integer(value.as_negative());
        return;
    case Value::Kind::floating:
        writer.f64(value.as_float());
        return;
    case Value::Kind::string:
        writer.string(value.as_string());
        return;
    case Value::Kind::array:
        writer.begin_array();
        for (const Value& element : value.as_array())
            write_json(writer, element);
        writer.end_array();
        return;
    case Value::Kind::object:
        break;
    }
    // Objects alone get this far, as the other kinds have returned. Members are written in stored
    // order with repeats kept, so the text shows the input as the reader meets it.
    writer.begin_object();
    for (const Member& member : value.as_object())
    {
        writer.key(member.key);
        write_json(writer, member.value);
    }
    writer.end_object();
}

// The key with its first letter in the other case (all its letters when it starts with none): foreign to a
// record whose keys match exactly.
std::string other_case(std::string_view key)
{
    std::string changed(key);
    const auto flip = [](char& c)
    {
        // The character functions are undefined for negative values other than EOF, which a plain
        // char may hold, hence the cast.
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    };
    // "name" becomes "Name", while "_id" becomes "_ID" because flipping only its first character
    // would change nothing. A key without letters comes back unchanged and so would not be
    // foreign.
    if (!changed.empty() && std::isalpha(static_cast<unsigned char>(changed[0])))
        flip(changed[0]);
    else
        std::for_each(changed.begin(), changed.end(), flip);
    return changed;
}

// A value no field reads, nested so that a reader that looked into it would fail.
Value foreign_value()
{
    return as_written(R"({"nested":[1,{"deeper":null}],"x":"y"})");
}

// Only a count of one takes the singular, so zero gives "0 elements in sequence". The text is
// compared whole, so the wording must match the reader's exactly.
std::string elements_in_sequence(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// The members of the record's object form, the tag first when the frame has one.
std::vector<Member> framed_members(const RecordFrame& frame)
{
    std::vector<Member> members;
    if (frame.tag)
        members.push_back({frame.tag_key, *frame.tag});
    return members;
}

// In the array form the tag comes first and the fields follow by position. The lengths named in
// the expected errors count only the elements after the tag.
Value framed_array(const RecordFrame& frame, std::span<const Value> elements)
{
    Value::Array array;
    if (frame.tag)
        array.push_back(*frame.tag);
    array.insert(array.end(), elements.begin(), elements.end());
    return Value(std::move(array));
}

// Orders of the fields to try: every one for a few fields, declared and reversed beyond.
std::vector<std::vector<std::size_t>> field_orders(std::size_t count)
{
    std::vector<std::size_t> order(count);
    // The permutation loop must start from ascending order, since next_permutation stops once it
    // has passed the last arrangement.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<std::vector<std::size_t>> orders;
    if (count <= 4)
    {
        // Three fields give 6 orders and four give 24. No fields give a single empty order, so a
        // record without fields still gets its object case.
        do
            orders.push_back(order);
        while (std::next_permutation(order.begin(), order.end()));
        return orders;
    }
    orders.push_back(order);
    std::reverse(order.begin(), order.end());
    orders.push_back(order);
    return orders;
}

// Sets of fields to leave out, as bit masks: every non-empty one for up to ten fields, else each alone and
// all.
std::vector<std::uint64_t> omitted_sets(std::size_t count)
{
    std::vector<std::uint64_t> sets;
    if (count <= 10)
    {
        // Bit i stands for field i. Three fields give the masks 1 to 7; mask 0 is skipped because
        // it leaves nothing out, so zero fields give no sets.
        for (std::uint64_t mask = 1; mask < (std::uint64_t{1} << count); ++mask)
            sets.push_back(mask);
        return sets;
    }
    for (std::size_t i = 0; i < count; ++i)
        sets.push_back(std::uint64_t{1} << i);
    // Eleven fields give eleven single-bit masks and then 2047, which omits them all. The count
    // must stay below 64, as a wider shift of a 64-bit value is undefined.
    sets.push_back((std::uint64_t{1} << count) - 1);
    return sets;
}

// Whether an array may end before field `from`: every field from there on is optional and may be left off.
bool may_end_before(std::span<const base::json::RecordField> fields, std::size_t from)
{
    // One required field anywhere in the tail is enough to say no. For a required field followed
    // by an optional, omissible one, the array may end before index 1 but not before index 0.
    return std::all_of(fields.begin() + static_cast<std::ptrdiff_t>(from), fields.end(),
                       [](const base::json::RecordField& field)
                       { return field.optional && field.omissible; });
}

// A case that must succeed: `value` is an index into the caller's list of expected values, and the
// error stays empty.
ShapeCase reads(std::string label, Value input, std::size_t value)
{
    return {std::move(label), std::move(input), value, {}};
}

// A case that must fail: having no value index is what marks it as a refusal, and `error` is the
// whole expected message.
ShapeCase refused(std::string label, Value input, std::string error)
{
    return {std::move(label), std::move(input), std::nullopt, std::move(error)};
}

// Words a node as the readers' type errors do. Scalars show their value, with strings keeping
// their JSON quotes, while arrays and objects are named by kind alone.
std::string describe_selector(const Value& selector)
{
    switch (selector.kind())
    {
    case Value::Kind::null:
        return "null";
    case Value::Kind::boolean:
        return selector.as_boolean() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::unsigned_integer:
        return "integer `" + std::to_string(selector.as_unsigned()) + "`";
    case Value::Kind::negative_integer:
        return "integer `" + std::to_string(selector.as_negative()) + "`";
    case Value::Kind::floating:
        return "floating point `" + json_text(selector) + "`";
    case Value::Kind::string:
        return "string " + json_text(selector);
    case Value::Kind::array:
        return "sequence";
    case Value::Kind::object:
        break;
    }
    return "map";
}

} // namespace

std::string json_text(const Value& value)
{
    base::json::Writer writer;
    write_json(writer, value);
    auto text = std::move(writer).finish();
    // A value the writer cannot finish yields its error in angle brackets, which cannot be
    // mistaken for JSON, so the result can still be used in a message.
    return text.ok() ? *text : "<" + text.error().message + ">";
}

Value as_written(std::string_view text)
{
    base::json::Reader reader(text);
    // Keeping members as met lets a test place the tag or a repeated key wherever its text puts
    // it.
    auto value = base::json::read_value(reader, base::json::MemberOrder::as_met);
    if (!value.ok())
    {
        // ADD_FAILURE does not stop the test, so the caller carries on with a null value after the
        // failure is recorded.
        ADD_FAILURE() << "not JSON: " << text << ": " << value.error().message;
        return Value();
    }
    return std::move(*value);
}

// The sample must give one value per field, in table order, and a none entry for each optional
// field. `reads_as` is the expected index for every case that carries the full sample; cases where
// an optional field is none use that field's own index instead.
std::vector<ShapeCase> record_cases(std::span<const base::json::RecordField> fields,
                                    const VariantSample& sample, const RecordFrame& frame,
                                    std::size_t reads_as)
{
    const std::size_t count = fields.size();
    if (sample.fields.size() != count)
    {
        ADD_FAILURE() << "a sample needs one value per field: " << count << " fields, "
                      << sample.fields.size() << " values";
        return {};
    }
    std::vector<Value> values;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& [key, text] = sample.fields[i];
        // Position matters as well as the key: the array form is positional, and values[i] is
        // paired with fields[i] throughout.
        if (key != fields[i].key)
        {
            ADD_FAILURE() << "field " << i << " is `" << fields[i].key << "`, not `" << key << "`";
            return {};
        }
        values.push_back(as_written(text));
    }
    // The optional fields, by index, with the value each reads as when none.
    std::vector<std::pair<std::size_t, std::size_t>> optional;
    for (const OptionalSample& named : sample.optional)
    {
        const auto at =
            std::find_if(fields.begin(), fields.end(),
                         [&](const base::json::RecordField& field) { return field.key == named.key; });
        if (at == fields.end() || !at->optional)
        {
            ADD_FAILURE() << "`" << named.key << "` is no optional field of the table";
            return {};
        }
        // Entry o here belongs to sample.optional[o]. The loops below index both lists with the
        // same o, so nothing may be skipped or reordered.
        optional.emplace_back(static_cast<std::size_t>(at - fields.begin()), named.none_reads_as);
    }
    // Without this check an optional field missing from the sample would silently get no absent or
    // null cases.
    for (std::size_t i = 0; i < count; ++i)
        if (fields[i].optional && std::none_of(optional.begin(), optional.end(),
                                               [&](const auto& entry) { return entry.first == i; }))
        {
            ADD_FAILURE() << "the optional field `" << fields[i].key << "` needs its none value";
            return {};
        }

    std::vector<ShapeCase> cases;
    // Every order of the members, with the tag at every place among them.
    for (const std::vector<std::size_t>& order : field_orders(count))
        for (std::size_t tag_at = 0; tag_at <= (frame.tag ? count : 0); ++tag_at)
        {
            // Three fields with a tag give 6 orders times 4 tag places, 24 cases. Without a tag
            // the place loop runs once, giving 6.
            std::vector<Member> members;
            for (std::size_t i : order)
                members.push_back({std::string(fields[i].key), values[i]});
            if (frame.tag)
                members.insert(members.begin() + static_cast<std::ptrdiff_t>(tag_at),
                               {frame.tag_key, *frame.tag});
            cases.push_back(reads("object in this order", Value(std::move(members)), reads_as));
        }
    cases.push_back(reads("array", framed_array(frame, values), reads_as));

    // Foreign keys before, between and after the fields, each field's key in the other case among them.
    {
        std::vector<Member> members = framed_members(frame);
        members.push_back({"foreign", foreign_value()});
        for (std::size_t i = 0; i < count; ++i)
        {
            // The other-case key stands just before the real one, so a reader that ignored case
            // would take the foreign value for the field.
            members.push_back({other_case(fields[i].key), foreign_value()});
            members.push_back({std::string(fields[i].key), values[i]});
        }
        members.push_back({"zz_foreign", as_written("[[],{}]")});
        cases.push_back(reads("foreign keys skipped", Value(std::move(members)), reads_as));
    }

    // Lengths at which only omissible optional fields are missing are passed over, since such an
    // array is not too short. With one required field before an omissible one, only length 0 is
    // refused.
    for (std::size_t n = 0; n < count; ++n)
        if (!may_end_before(fields, n))
            cases.push_back(
                refused("short array", framed_array(frame, std::span(values).first(n)),
                        "invalid length " + std::to_string(n) + ", expected " + sample.short_text));
    {
        std::vector<Value> longer = values;
        // The extra element is null, so it is refused for its place and not its content. Two
        // fields give "invalid length 3, expected 2 elements in sequence".
        longer.emplace_back();
        cases.push_back(refused("one element too many", framed_array(frame, longer),
                                "invalid length " + std::to_string(count + 1) + ", expected " +
                                    elements_in_sequence(count)));
    }

    for (std::uint64_t omitted : omitted_sets(count))
    {
        // The error names the earliest omitted required field in table order, whatever else is
        // missing. With a and c required and b optional, mask 6 omits b and c and expects "missing
        // field `c`".
        const base::json::RecordField* first_required = nullptr;
        std::vector<Member> members = framed_members(frame);
        for (std::size_t i = 0; i < count; ++i)
        {
            if ((omitted >> i & 1) == 0)
                members.push_back({std::string(fields[i].key), values[i]});
            else if (first_required == nullptr && !fields[i].optional)
                first_required = &fields[i];
        }
        // A set of optional fields alone is no refusal and adds no case here; the absence of each
        // one is covered further down.
        if (first_required != nullptr)
            cases.push_back(refused("fields left out", Value(std::move(members)),
                                    "missing field `" + std::string(first_required->key) + "`"));
    }

    // A bare record (a mutation's body, which the envelope only hands on as an object or array) refuses any
    // other node against its name, the short array's text without its count.
    if (!frame.tag)
    {
        // "struct variant X with 2 elements" becomes "struct variant X". The search runs from the
        // end, so an earlier " with " in the name would survive, and a text without one is kept
        // whole.
        const std::string name = sample.short_text.substr(0, sample.short_text.rfind(" with "));
        for (const Value& node : {Value(), Value(false), Value(std::uint64_t{5}), Value(std::string("x"))})
            cases.push_back(refused("no record", node,
                                    "invalid type: " + describe_selector(node) + ", expected " + name));
    }

    // The record with field `nulled` null (none: every field as given).
    const auto object_with = [&](std::optional<std::size_t> nulled, std::optional<std::size_t> left_out)
    {
        std::vector<Member> members = framed_members(frame);
        // An empty optional compares unequal to every index, so passing nullopt leaves out, or
        // nulls, no field.
        for (std::size_t i = 0; i < count; ++i)
            if (i != left_out)
                members.push_back({std::string(fields[i].key), i == nulled ? Value() : values[i]});
        return members;
    };
    for (std::size_t o = 0; o < optional.size(); ++o)
    {
        const auto [index, none_value] = optional[o];
        const std::string& null_error = sample.optional[o].null_error;
        const auto null_case = [&](std::string label, Value input)
        {
            // An empty null_error means that null reads as none; any other text is the exact
            // refusal expected for null, in both the object and the array form.
            return null_error.empty() ? reads(std::move(label), std::move(input), none_value)
                                      : refused(std::move(label), std::move(input), null_error);
        };
        cases.push_back(reads("optional field absent", Value(object_with(std::nullopt, index)), none_value));
        cases.push_back(null_case("optional field null", Value(object_with(index, std::nullopt))));
        std::vector<Value> elements = values;
        elements[index] = Value();
        cases.push_back(null_case("optional field null in the array", framed_array(frame, elements)));
        // Only the last field can be left off an array by itself. Ending earlier would drop the
        // later fields too, and `none_value` describes the sample with just this one field none.
        if (index + 1 == count && may_end_before(fields, index))
            cases.push_back(reads("optional field left off the array",
                                  framed_array(frame, std::span(values).first(index)), none_value));
    }

    // The repeat holds a value that no field reads, so that reading it before the refusal would show.
    const auto given_twice = [&](std::size_t repeated, std::optional<std::size_t> nulled)
    {
        // The repeat is appended after a complete record, so the duplicate is the first thing
        // wrong with the input unless the nulled field itself is refused.
        std::vector<Member> members = object_with(nulled, std::nullopt);
        members.push_back({std::string(fields[repeated].key), foreign_value()});
        return refused(nulled ? "field given twice, first as null" : "field given twice",
                       Value(std::move(members)),
                       "duplicate field `" + std::string(fields[repeated].key) + "`");
    };
    for (std::size_t repeated = 0; repeated < count; ++repeated)
        cases.push_back(given_twice(repeated, std::nullopt));
    for (std::size_t o = 0; o < optional.size(); ++o)
    {
        // A field first given as null still counts as given. A reader that recognised repeats by a
        // stored value being present would miss this one.
        ShapeCase twice = given_twice(optional[o].first, optional[o].first);
        // The null is read first, and refused.
        if (!sample.optional[o].null_error.empty())
            twice.error = sample.optional[o].null_error;
        cases.push_back(std::move(twice));
    }
    return cases;
}

// Names, field tables and samples run in parallel by variant index, and that index is also the
// expected value index of a variant's full sample. At least one variant is needed, as the selector
// cases use the first name.
std::vector<ShapeCase> union_cases(const UnionShape& shape, std::span<const VariantSample> samples)
{
    const std::size_t count = shape.names.size();
    if (samples.size() != count || shape.fields.size() != count)
    {
        ADD_FAILURE() << shape.type_name << ": one sample per variant: " << count << " variants, "
                      << samples.size() << " samples";
        return {};
    }
    const std::string tag_key(shape.tag_key);
    std::vector<ShapeCase> cases;
    const auto index_refusal = [](std::uint64_t index)
    { return "invalid type: integer `" + std::to_string(index) + "`, expected variant identifier"; };
    for (std::size_t v = 0; v < count; ++v)
    {
        const Value name{std::string(shape.names[v])};
        const Value index{std::uint64_t{v}};
        // Each variant is tried under both spellings of its tag: the third one by its name and by
        // the integer 2.
        std::vector<Value> tags = {name, index};
        if (shape.tag_by_name_only)
        {
            // The index is the last entry, so this leaves only the name to be read, and the index
            // becomes a refusal in both forms.
            tags.pop_back();
            cases.push_back(
                refused("index for a name", Value(Value::Object{{tag_key, index}}), index_refusal(v)));
            cases.push_back(refused("index for a name", Value(Value::Array{index}), index_refusal(v)));
        }
        if (!shape.fields[v].empty())
        {
            for (const Value& tag : tags)
            {
                // The frame carries the tag into every case the record generator builds, so the
                // full set runs once per spelling.
                std::vector<ShapeCase> variant = record_cases(shape.fields[v], samples[v], {tag_key, tag}, v);
                cases.insert(cases.end(), std::make_move_iterator(variant.begin()),
                             std::make_move_iterator(variant.end()));
            }
            // Variants with fields stop here; the cases below hold only for variants that carry
            // nothing but their tag.
            continue;
        }
        for (const Value& tag : tags)
        {
            cases.push_back(reads("unit variant", Value(Value::Object{{tag_key, tag}}), v));
            cases.push_back(reads("unit variant", Value(Value::Array{tag}), v));
            cases.push_back(reads("unit variant skips every other key",
                                  Value(Value::Object{{"foreign", foreign_value()},
                                                      {tag_key, tag},
                                                      {"zz_foreign", as_written("[1,{}]")}}),
                                  v));
            // The two forms differ: an object's other keys are skipped, but in an array even a
            // null after the tag is refused. The tag is not counted, so the length is 1.
            cases.push_back(refused("unit variant with more", Value(Value::Array{tag, Value()}),
                                    "invalid length 1, expected 0 elements in sequence"));
            cases.push_back(refused("unit variant with more", Value(Value::Array{tag, Value(), Value(true)}),
                                    "invalid length 2, expected 0 elements in sequence"));
        }
    }

    const Value past{std::uint64_t{count}};
    // With three variants, integer 3 is the first one out of range and the text ends "0 <= i < 3".
    // When tags go by name only, any integer is of the wrong type, so the range is not mentioned.
    const std::string past_error = shape.tag_by_name_only
                                       ? index_refusal(count)
                                       : "invalid value: integer `" + std::to_string(count) +
                                             "`, expected variant index 0 <= i < " + std::to_string(count);
    cases.push_back(refused("index past the last", Value(Value::Object{{tag_key, past}}), past_error));
    cases.push_back(refused("index past the last", Value(Value::Array{past}), past_error));
    // 1.0 is here because a float with a whole value must not pass for an index, and the last two
    // because a valid name wrapped in an object or array is no tag.
    const Value selectors[] = {
        Value(std::int64_t{-1}),
        Value(1.5),
        Value(1.0),
        Value(true),
        Value(),
        Value(Value::Object{{std::string(shape.names[0]), Value()}}),
        Value(Value::Array{Value(std::string(shape.names[0]))}),
    };
    for (const Value& selector : selectors)
    {
        const std::string error =
            "invalid type: " + describe_selector(selector) + ", expected variant identifier";
        cases.push_back(refused("selector", Value(Value::Object{{tag_key, selector}}), error));
        cases.push_back(refused("selector", Value(Value::Array{selector}), error));
    }

    // An empty object and an empty array expect the same text, so the array form reports its
    // absent first element as the missing tag field.
    const std::string missing_tag = "missing field `" + tag_key + "`";
    cases.push_back(refused("no tag", Value(Value::Object{}), missing_tag));
    cases.push_back(refused("no tag", Value(Value::Array{}), missing_tag));
    cases.push_back(refused("tag key in the other case",
                            Value(Value::Object{{other_case(tag_key), Value(std::string(shape.names[0]))}}),
                            missing_tag));

    // A valid name or index standing alone, outside an object or array, is still refused, and the
    // error gives the union's type name where a bad tag's gives "variant identifier".
    const Value nodes[] = {Value(std::string(shape.names[0])), Value(std::uint64_t{0}), Value(),
                           Value(false)};
    for (const Value& node : nodes)
        cases.push_back(refused("no union", node,
                                "invalid type: " + describe_selector(node) +
                                    ", expected internally tagged enum " + std::string(shape.type_name)));
    return cases;
}

} // namespace backend_test
