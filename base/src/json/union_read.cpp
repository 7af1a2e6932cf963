// The union and enumeration readers and the union writer every table shares; the variants' entries do the
// typed work. Any thread; no state.

#include "base/src/json/union.h"

#include <cstdint>

namespace base::json::detail
{

Result<std::size_t> find_variant(Source& source, std::string_view name,
                                 std::span<const std::string_view> names, bool at_key)
{
    // Exact, case-sensitive comparison in table order, so the first match wins. The position found
    // is also the variant's index in the table's variants, since both arrays are built from the
    // same declaration.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    // The message holds its own copy of the name, and is built only after every comparison has
    // failed. at_key tells whether the name came from an object key or from a string value, so
    // that the error points at the right one.
    std::string message = unknown_variant(name, names);
    return fail(at_key ? source.error_at_key(message) : source.error_at(message));
}

namespace
{

// The variant a string names; the string is the token at hand.
Result<std::size_t> read_variant_string(Source& source, std::span<const std::string_view> names)
{
    // The view from read_string() lasts until the next string is read, so it is matched at once
    // and not kept; callers get an index instead.
    auto name = source.read_string();
    if (!name)
        return fail(std::move(name).error());
    return find_variant(source, *name, names, false);
}

} // namespace

// Peeks first, so a value of the wrong kind is refused before it is consumed. A string goes
// through the name lookup; a number is taken as a position in names when index_allowed is set. The
// internal and the array-form adjacent readers use it for their tags.
Result<std::size_t> read_tag(Source& source, std::span<const std::string_view> names, bool index_allowed)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::string)
        return read_variant_string(source, names);
    // With index_allowed false, a number is refused here by its type, before its value is looked
    // at.
    if (*token != Token::number || !index_allowed)
        return fail(refuse_type(source, *token, text::expect_variant_identifier));
    auto number = source.read_number();
    if (!number)
        return fail(std::move(number).error());
    // The number has been consumed by now, so this refusal and the next use the place where
    // reading stopped.
    if (number->kind != Number::Kind::unsigned_integer)
        return fail(source.error_at(invalid_type(describe_number(*number), text::expect_variant_identifier)));
    // With three names, 0 to 2 pass and 3 is refused. The range is checked before the cast below,
    // so a large value cannot wrap round to a valid index.
    if (number->unsigned_value >= names.size())
        return fail(source.error_at(
            invalid_value(describe_unsigned(number->unsigned_value), variant_index_text(names.size()))));
    return static_cast<std::size_t>(number->unsigned_value);
}

// Accepts "audio" as well as {"audio": null}, and returns the index without touching any output.
// The object form is walked to its end, so that the source stands after the whole value on
// success.
Result<std::size_t> read_plain_name(Source& source, std::span<const std::string_view> names)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::string)
        return read_variant_string(source, names);
    if (*token != Token::object)
        return fail(refuse_type(source, *token, text::expect_string_or_map));
    // Shared by three refusals: a tree object of the wrong size, a text object with no member, and
    // a text object with a second member.
    const std::string single_key_error = invalid_value(text::map_node, text::expect_single_key_map);
    // A tree knows its size up front, so an object of two entries is refused before its first key
    // is judged. A text finds out only by asking next_key() again after the first entry.
    if (ValueSource* tree = source.as_tree())
        if (tree->node().as_object().size() != 1)
            return fail(source.error_at(single_key_error));
    BASE_JSON_TRY(source.begin_object());
    std::string_view key;
    auto more = source.next_key(key);
    if (!more)
        return fail(std::move(more).error());
    if (!*more)
        return fail(source.error_at(single_key_error));
    auto index = find_variant(source, key, names, true);
    if (!index)
        return index;
    auto content = source.peek();
    if (!content)
        return fail(std::move(content).error());
    // The allowance for {} is tied to as_tree(): from a text, {"audio": {}} is refused as not
    // being a unit.
    bool empty_object = false;
    if (ValueSource* tree = source.as_tree())
        empty_object = *content == Token::object && tree->node().as_object().empty();
    // skip() is used rather than read_null() because the content may be an empty object here.
    if (empty_object || *content == Token::null)
        BASE_JSON_TRY(source.skip());
    else
        return fail(refuse_type(source, *content, text::expect_unit));
    // This second next_key() call is needed even for a valid object: it checks that nothing
    // follows and takes the source to the object's end.
    more = source.next_key(key);
    if (!more)
        return fail(std::move(more).error());
    if (*more)
        return fail(source.error_at(single_key_error));
    return index;
}

namespace
{

// A unit variant's content: null only.
Result<void> read_unit_content(Source& source, std::string_view expected)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    // The caller supplies the expected wording, so the same null check can name either a plain
    // unit or a particular variant.
    if (*token != Token::null)
        return fail(refuse_type(source, *token, expected));
    return source.read_null();
}

// Reads a bare string as a unit variant, or an object of one member whose key names the variant
// and whose value is its content. Given the names lfo, off and level, "off" and {"level": 0.5} are
// both accepted. Text and tree share the path but differ in their error messages and in how they
// make sure there is one member.
Result<void> read_external(Source& source, void* out, const UnionView& table)
{
    Reader* const text_reader = source.as_reader();
    ValueSource* const tree = source.as_tree();
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::string)
    {
        auto index = read_variant_string(source, table.names);
        if (!index)
            return fail(std::move(index).error());
        const UnionVariant& variant = table.variants[*index];
        // A bare name carries no content, so a variant that needs some is refused even though its
        // name is known.
        if (variant.shape != Shape::unit)
            return fail(source.error_at(invalid_type(
                text::unit_variant_node, variant.shape == Shape::newtype ? text::expect_newtype_variant
                                                                         : text::expect_struct_variant)));
        // A unit variant's entry reads nothing more from the source; the call is still needed
        // because it makes that alternative the active one in out.
        return variant.read(source, out, Subject{});
    }
    if (*token != Token::object)
    {
        // For a text the refusal is a plain "value expected" error at the value's first character;
        // for a tree it names the type that was found.
        if (text_reader != nullptr)
            return fail(source.error_at_next(text::expected_value));
        return fail(refuse_type(source, *token, text::expect_string_or_map));
    }
    // Checked before begin_object(), so the empty-object test further down matters for a text.
    if (tree != nullptr)
        if (tree->node().as_object().size() != 1)
            return fail(source.error_at(invalid_value(text::map_node, text::expect_single_key_map)));
    BASE_JSON_TRY(source.begin_object());
    std::string_view key;
    auto more = source.next_key(key);
    if (!more)
        return fail(std::move(more).error());
    if (!*more)
        return fail(source.error_at(text::expected_value));
    auto index = find_variant(source, key, table.names, true);
    if (!index)
        return fail(std::move(index).error());
    const UnionVariant& variant = table.variants[*index];
    // The null has to be consumed here, as the unit variant's own entry reads nothing. That entry
    // still runs below to select the alternative.
    if (variant.shape == Shape::unit)
        BASE_JSON_TRY(read_unit_content(source, text::expect_unit));
    // In a parsed document the record a variant carries has no array form.
    if (tree != nullptr && variant.shape == Shape::structure)
        if (Token content = *source.peek(); content != Token::object)
            return fail(refuse_type(source, content, text::expect_struct_variant));
    BASE_JSON_TRY(variant.read(source, out, Subject{table.name, variant.name}));
    if (text_reader != nullptr)
        return text_reader->end_single_member_object();
    // The size check above has already established that the tree's object has one member, so the
    // answer is not examined.
    more = source.next_key(key);
    return {};
}

// Second half of the text path: the tag is already decided and content holds everything else. The
// variant's entry reads it through a temporary tree source, whose errors carry no place in the
// text, so each is passed through source.locate().
Result<void> read_internal_content(Source& source, void* out, const UnionView& table, std::size_t index,
                                   const Value& content)
{
    const UnionVariant& variant = table.variants[index];
    // A unit variant reads nothing, so leftover array elements have to be counted here: ["off", 1,
    // 2] leaves two and is refused with length 2, while ["off"] passes. Leftover object members
    // are not checked and are dropped.
    if (variant.shape == Shape::unit && content.kind() == Value::Kind::array && !content.as_array().empty())
        return fail(source.locate(Error{invalid_length(content.as_array().size(), sequence_count_text(0))}));
    ValueSource buffered(content, Flavour::buffered);
    auto read = variant.read(buffered, out, Subject{table.name, variant.name});
    if (!read)
        return fail(source.locate(std::move(read).error()));
    return {};
}

// A tree's content is read where it stands, its tag left out, rather than copied: a transaction's list is
// then read once, however deep it nests. The judging order is the text's: the tag where it stands, a second
// tag where it stands, and only then the content.
Result<void> read_internal_tree(ValueSource& tree, void* out, const UnionView& table, bool index_allowed)
{
    // The node is borrowed from the tree. The tag and the content are read through separate
    // sources over it, so tree itself does not move until the final skip().
    const Value& node = tree.node();
    std::optional<std::size_t> chosen;
    std::size_t tag_at = 0;
    if (node.kind() == Value::Kind::array)
    {
        // In array form the tag is the first element, so an empty array is a missing tag rather
        // than a wrong length.
        if (node.as_array().empty())
            return fail(tree.error_at(missing_field(table.tag_key)));
        ValueSource tag(node.as_array().front(), tree.flavour());
        auto index = read_tag(tag, table.names, index_allowed);
        if (!index)
            return fail(std::move(index).error());
        chosen = *index;
    }
    else
    {
        const Value::Object& members = node.as_object();
        // The loop goes on after the tag is found, because a later member with the same key must
        // be refused as a duplicate. A faulty first tag is reported before a second one is
        // reached.
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            if (members[i].key != table.tag_key)
                continue;
            if (chosen)
                return fail(tree.error_at_key(duplicate_field(table.tag_key)));
            ValueSource tag(members[i].value, tree.flavour());
            auto index = read_tag(tag, table.names, index_allowed);
            if (!index)
                return fail(std::move(index).error());
            chosen = *index;
            // Remembers the tag's position so that the content source can leave that member out.
            // In array form the initial 0 is already right, since the tag is the first element.
            tag_at = i;
        }
        if (!chosen)
            return fail(tree.error_at(missing_field(table.tag_key)));
    }
    const UnionVariant& variant = table.variants[*chosen];
    // The tag is not counted in the reported length: ["off", 1, 2] has three elements and is
    // refused with length 2.
    if (variant.shape == Shape::unit && node.kind() == Value::Kind::array && node.as_array().size() > 1)
        return fail(tree.error_at(invalid_length(node.as_array().size() - 1, sequence_count_text(0))));
    // An internally tagged variant is a record, which walks its content and so never sees the tag, or a
    // unit, which reads nothing.
    ValueSource content(node, Flavour::buffered, tag_at);
    BASE_JSON_TRY(variant.read(content, out, Subject{table.name, variant.name}));
    // Reading through the separate sources left tree standing before the node, so the whole value
    // is passed over here for the caller to go on after it.
    return tree.skip();
}

// The tag is judged where it stands; every other member is buffered and read afterwards as the variant's
// content, so a faulty tag is reported before any other member.
Result<void> read_internal(Source& source, void* out, const UnionView& table)
{
    // An index needs the agreement of both table and source: a table marked tag_by_name_only
    // refuses it everywhere, and a tree of the direct flavour refuses it whatever the table says.
    bool index_allowed = !table.tag_by_name_only;
    if (ValueSource* tree = source.as_tree())
        index_allowed = index_allowed && tree->flavour() != Flavour::direct;
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (ValueSource* tree = source.as_tree();
        tree != nullptr && (*token == Token::array || *token == Token::object))
        return read_internal_tree(*tree, out, table, index_allowed);
    // From here on an array or object comes from a text, since a tree holding either has already
    // returned.
    if (*token == Token::array)
    {
        BASE_JSON_TRY(source.begin_array());
        auto more = source.next_element();
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            return fail(source.error_at(missing_field(table.tag_key)));
        auto index = read_tag(source, table.names, index_allowed);
        if (!index)
            return fail(std::move(index).error());
        // Holds the elements after the tag, so a record read from this array finds its first field
        // at position 0.
        Value::Array rest;
        for (;;)
        {
            more = source.next_element();
            if (!more)
                return fail(std::move(more).error());
            if (!*more)
                break;
            auto element = read_value(source, MemberOrder::as_met);
            if (!element)
                return fail(std::move(element).error());
            rest.push_back(std::move(*element));
        }
        return read_internal_content(source, out, table, *index, Value(std::move(rest)));
    }
    if (*token != Token::object)
        return fail(refuse_type(source, *token, "internally tagged enum " + std::string(table.name)));
    BASE_JSON_TRY(source.begin_object());
    std::optional<std::size_t> chosen;
    Value::Object members;
    for (;;)
    {
        std::string_view key;
        auto more = source.next_key(key);
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            break;
        // The tag is not added to members, so the variant's record does not meet it as an unknown
        // or extra field. It may stand anywhere in the object, as the content is read only after
        // the loop.
        if (key == table.tag_key)
        {
            if (chosen)
                return fail(source.error_at_key(duplicate_field(table.tag_key)));
            auto index = read_tag(source, table.names, index_allowed);
            if (!index)
                return fail(std::move(index).error());
            chosen = *index;
            continue;
        }
        // Copied before the value is read, because reading it may move the source past the text
        // the key view refers to.
        std::string owned_key(key);
        auto value = read_value(source, MemberOrder::as_met);
        if (!value)
            return fail(std::move(value).error());
        members.push_back({std::move(owned_key), std::move(*value)});
    }
    // Reported once the object has ended, since the tag could have been its last member.
    if (!chosen)
        return fail(source.error_at(missing_field(table.tag_key)));
    return read_internal_content(source, out, table, *chosen, Value(std::move(members)));
}

// Reads the payload straight from the source or from a buffered value, as the caller chooses. For
// a unit variant the null is consumed first, and the entry called afterwards only selects the
// alternative.
Result<void> read_adjacent_payload(Source& source, void* out, const UnionView& table, std::size_t index)
{
    const UnionVariant& variant = table.variants[index];
    if (variant.shape == Shape::unit)
        BASE_JSON_TRY(read_unit_content(source, "unit variant " + std::string(table.name) +
                                                    "::" + model_name(variant.name)));
    return variant.read(source, out, Subject{table.name, variant.name});
}

// The part a member plays in an adjacently tagged object; members sorted as other are skipped
// without an error.
enum class AdjacentKey : std::uint8_t
{
    tag,
    payload,
    other,
};

// Sorts a key of an adjacently tagged object by its exact text.
AdjacentKey read_adjacent_tag_key(std::string_view key)
{
    if (key == "type")
        return AdjacentKey::tag;
    if (key == "value")
        return AdjacentKey::payload;
    return AdjacentKey::other;
}

// Accepts the two keys in either order. With {"type": "level", "value": 0.5} the payload is read
// directly into out; with {"value": 0.5, "type": "level"} it is held as a Value until the tag
// tells which variant must read it.
Result<void> read_adjacent_object(Source& source, void* out, const UnionView& table)
{
    BASE_JSON_TRY(source.begin_object());
    std::optional<std::size_t> tag;
    std::optional<Value> held;
    bool payload_read = false;
    for (;;)
    {
        std::string_view key;
        auto more = source.next_key(key);
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            break;
        const AdjacentKey kind = read_adjacent_tag_key(key);
        if (kind == AdjacentKey::tag)
        {
            if (tag)
                return fail(source.error_at_key(duplicate_field("type")));
            auto index = read_plain_name(source, table.names);
            if (!index)
                return fail(std::move(index).error());
            tag = *index;
            // The payload came first, so it can be read now that the variant is known. Its errors
            // have no place of their own and are located at the source's present position.
            if (held)
            {
                ValueSource payload(*held, Flavour::buffered);
                auto read = read_adjacent_payload(payload, out, table, *tag);
                if (!read)
                    return fail(source.locate(std::move(read).error()));
                payload_read = true;
            }
        }
        else if (kind == AdjacentKey::payload)
        {
            // Both flags are needed: held covers a payload that arrived before the tag,
            // payload_read one that was read directly after it.
            if (held || payload_read)
                return fail(source.error_at_key(duplicate_field("value")));
            if (tag)
            {
                BASE_JSON_TRY(read_adjacent_payload(source, out, table, *tag));
                payload_read = true;
            }
            else
            {
                auto value = read_value(source, MemberOrder::as_met);
                if (!value)
                    return fail(std::move(value).error());
                held = std::move(*value);
            }
        }
        else
            BASE_JSON_TRY(source.skip());
    }
    // Checked before the payload, so an object with neither key reports the missing "type".
    if (!tag)
        return fail(source.error_at(missing_field("type")));
    // A unit variant may leave "value" out, as write_union() does, or give it as null. Without a
    // payload its entry has not run yet, so it is called here to select the alternative.
    if (!payload_read)
    {
        if (table.variants[*tag].shape != Shape::unit)
            return fail(source.error_at(missing_field("value")));
        return table.variants[*tag].read(source, out, Subject{});
    }
    return {};
}

// Besides the object form, takes an array of exactly two elements, tag then payload. The tag may
// be an index here: with the names lfo, off and level, [2, 0.5] means level. A unit variant still
// needs its null, so ["off"] is refused with length 1 and ["off", null] is accepted.
Result<void> read_adjacent(Source& source, void* out, const UnionView& table)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::object)
        return read_adjacent_object(source, out, table);
    auto expected = [&] { return "adjacently tagged enum " + std::string(table.name); };
    if (*token != Token::array)
        return fail(refuse_type(source, *token, expected()));
    BASE_JSON_TRY(source.begin_array());
    auto more = source.next_element();
    if (!more)
        return fail(std::move(more).error());
    if (!*more)
        return fail(source.error_at(invalid_length(0, expected())));
    auto index = read_tag(source, table.names, true);
    if (!index)
        return fail(std::move(index).error());
    more = source.next_element();
    if (!more)
        return fail(std::move(more).error());
    if (!*more)
        return fail(source.error_at(invalid_length(1, expected())));
    BASE_JSON_TRY(read_adjacent_payload(source, out, table, *index));
    // Extra elements are read and counted instead of being refused at the first, so that the error
    // gives the full length: a four-element array reports 4.
    std::size_t length = 2;
    for (;;)
    {
        more = source.next_element();
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            break;
        BASE_JSON_TRY(source.skip());
        ++length;
    }
    if (length > 2)
        return fail(source.error_at(invalid_length(length, sequence_count_text(2))));
    return {};
}

// The text counterpart of read_plain_name(): also a name or a one-member object holding null, but
// with a text's own errors, and with the closing check left to end_single_member_object().
Result<std::size_t> read_text_name(Reader& reader, std::span<const std::string_view> names)
{
    auto token = reader.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::string)
        return read_variant_string(reader, names);
    if (*token != Token::object)
        return fail(reader.error_at_next(text::expected_value));
    BASE_JSON_TRY(reader.begin_object());
    std::string_view key;
    auto more = reader.next_key(key);
    if (!more)
        return fail(std::move(more).error());
    if (!*more)
        return fail(reader.error_at(text::expected_value));
    auto index = find_variant(reader, key, names, true);
    if (!index)
        return index;
    BASE_JSON_TRY(read_unit_content(reader, text::expect_unit));
    BASE_JSON_TRY(reader.end_single_member_object());
    return index;
}

} // namespace

// Entry point for every tagging. The table's entries cast out to their own union type, so out must
// point to an object of the type the table was made for. A failed read can leave out changed, as
// an alternative is selected before its content is read.
Result<void> read_union(Source& source, void* out, const UnionView& table)
{
    switch (table.tagging)
    {
    case Tagging::external:
        return read_external(source, out, table);
    case Tagging::internal:
        return read_internal(source, out, table);
    case Tagging::adjacent:
        break;
    }
    return read_adjacent(source, out, table);
}

// The index must be that of the alternative value holds, because the entries fetch it with
// std::get at their own index. Each form written is one that read_union() accepts under the same
// tagging.
void write_union(Writer& writer, const void* value, std::size_t index, const UnionView& table)
{
    const UnionVariant& variant = table.variants[index];
    switch (table.tagging)
    {
    case Tagging::external:
        // A unit variant becomes the bare name, "off"; others become an object of one member, such
        // as {"level": 0.5}.
        if (variant.shape == Shape::unit)
        {
            writer.string(variant.name);
            return;
        }
        writer.begin_object();
        writer.key(variant.name);
        variant.write_content(writer, value);
        writer.end_object();
        return;
    case Tagging::internal:
        writer.begin_object();
        writer.key(table.tag_key);
        writer.string(variant.name);
        // The members go into the object already opened for the tag, so tag and fields stand side
        // by side. An alternative that is neither a record nor empty has no members to give and
        // ends in fatal_stop().
        variant.write_members(writer, value);
        writer.end_object();
        return;
    case Tagging::adjacent:
        writer.begin_object();
        writer.key("type");
        writer.string(variant.name);
        // A unit variant is written with its "type" alone; the reader takes the absent "value" as
        // no content.
        if (variant.shape != Shape::unit)
        {
            writer.key("value");
            variant.write_content(writer, value);
        }
        writer.end_object();
        return;
    }
}

// Returns an index, which the caller turns into an enumerator. A text and a tree go separate ways
// because a tree also accepts an empty object as the name's content and words its refusals
// differently.
Result<std::size_t> read_enum_name(Source& source, std::span<const std::string_view> names)
{
    if (Reader* reader = source.as_reader())
        return read_text_name(*reader, names);
    return read_plain_name(source, names);
}

} // namespace base::json::detail
