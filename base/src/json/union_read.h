#pragma once
// The union and enumeration readers and their codecs (the tables are in union.h). Any thread; no state.

#include "base/src/json/union.h"

namespace base::json
{

namespace detail
{
template <class U>
Result<void> read_variant_content(const Variant<U>& variant, Source& source, U& out, const Subject& subject)
{
    return variant.read(source, out, subject);
}

// A unit variant's content: null only.
template <class Source> Result<void> read_unit_content(Source& source, std::string_view expected)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token != Token::null)
        return fail(refuse_type(source, *token, expected));
    return source.read_null();
}

template <class Source, class U, std::size_t N>
Result<void> read_external(Source& source, U& out, const UnionTable<U, N>& table)
{
    Reader* const text_reader = source.as_reader();
    ValueSource* const tree = source.as_tree();
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::string)
    {
        auto name = source.read_string();
        if (!name)
            return fail(std::move(name).error());
        auto index = find_variant(source, *name, table.names, false);
        if (!index)
            return fail(std::move(index).error());
        const Variant<U>& variant = table.variants[*index];
        if (variant.shape != Shape::unit)
            return fail(source.error_at(invalid_type(
                text::unit_variant_node, variant.shape == Shape::newtype ? text::expect_newtype_variant
                                                                         : text::expect_struct_variant)));
        return read_variant_content(variant, source, out, Subject{});
    }
    if (*token != Token::object)
    {
        if (text_reader != nullptr)
            return fail(source.error_at_next(text::expected_value));
        return fail(refuse_type(source, *token, text::expect_string_or_map));
    }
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
    const Variant<U>& variant = table.variants[*index];
    if (variant.shape == Shape::unit)
        BASE_JSON_TRY(read_unit_content(source, text::expect_unit));
    // In a parsed document the record a variant carries has no array form.
    if (tree != nullptr && variant.shape == Shape::structure)
        if (Token content = *source.peek(); content != Token::object)
            return fail(refuse_type(source, content, text::expect_struct_variant));
    BASE_JSON_TRY(read_variant_content(variant, source, out, Subject{table.name, variant.name}));
    if (text_reader != nullptr)
        return text_reader->end_single_member_object();
    more = source.next_key(key);
    return {};
}

template <class Source, class U, std::size_t N>
Result<void> read_internal_content(Source& source, U& out, const UnionTable<U, N>& table, std::size_t index,
                                   const Value& content)
{
    const Variant<U>& variant = table.variants[index];
    if (variant.shape == Shape::unit && content.kind() == Value::Kind::array && !content.as_array().empty())
        return fail(source.locate(Error{invalid_length(content.as_array().size(), sequence_count_text(0))}));
    ValueSource buffered(content, Flavour::buffered);
    auto read = variant.read(buffered, out, Subject{table.name, variant.name});
    if (!read)
        return fail(source.locate(std::move(read).error()));
    return {};
}

// The tag is judged where it stands; every other member is buffered and read afterwards as the variant's
// content, so a faulty tag is reported before any other member.
template <class Source, class U, std::size_t N>
Result<void> read_internal(Source& source, U& out, const UnionTable<U, N>& table)
{
    bool index_allowed = !table.tag_by_name_only;
    if (ValueSource* tree = source.as_tree())
        index_allowed = index_allowed && tree->flavour() != Flavour::direct;
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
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
        std::string owned_key(key);
        auto value = read_value(source, MemberOrder::as_met);
        if (!value)
            return fail(std::move(value).error());
        members.push_back({std::move(owned_key), std::move(*value)});
    }
    if (!chosen)
        return fail(source.error_at(missing_field(table.tag_key)));
    return read_internal_content(source, out, table, *chosen, Value(std::move(members)));
}

template <class Source, class U, std::size_t N>
Result<void> read_adjacent_payload(Source& source, U& out, const UnionTable<U, N>& table, std::size_t index)
{
    const Variant<U>& variant = table.variants[index];
    if (variant.shape == Shape::unit)
        BASE_JSON_TRY(read_unit_content(source, "unit variant " + std::string(table.name) +
                                                    "::" + model_name(variant.name)));
    return read_variant_content(variant, source, out, Subject{table.name, variant.name});
}

template <class Source, class U, std::size_t N>
Result<void> read_adjacent_object(Source& source, U& out, const UnionTable<U, N>& table)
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
        if (key == "type")
        {
            if (tag)
                return fail(source.error_at_key(duplicate_field("type")));
            auto index = read_plain_name(source, table.names);
            if (!index)
                return fail(std::move(index).error());
            tag = *index;
            if (held)
            {
                ValueSource payload(*held, Flavour::buffered);
                auto read = read_adjacent_payload(payload, out, table, *tag);
                if (!read)
                    return fail(source.locate(std::move(read).error()));
                payload_read = true;
            }
        }
        else if (key == "value")
        {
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
    if (!tag)
        return fail(source.error_at(missing_field("type")));
    if (!payload_read)
    {
        if (table.variants[*tag].shape != Shape::unit)
            return fail(source.error_at(missing_field("value")));
        return read_variant_content(table.variants[*tag], source, out, Subject{});
    }
    return {};
}

template <class Source, class U, std::size_t N>
Result<void> read_adjacent(Source& source, U& out, const UnionTable<U, N>& table)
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
} // namespace detail

// The codec a union's table gives; Codec<U> is this unless a type declares its own (to read out of line).
template <HasUnionTable U> struct UnionCodec
{
    template <class Source> static Result<void> read(Source& source, U& out)
    {
        constexpr const auto& table = union_table<U>;
        switch (table.tagging)
        {
        case Tagging::external:
            return detail::read_external(source, out, table);
        case Tagging::internal:
            return detail::read_internal(source, out, table);
        case Tagging::adjacent:
            break;
        }
        return detail::read_adjacent(source, out, table);
    }

    static void write(Writer& writer, const U& value)
    {
        constexpr const auto& table = union_table<U>;
        const Variant<U>& variant = table.variants[detail::as_std_variant(value).index()];
        switch (table.tagging)
        {
        case Tagging::external:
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
            variant.write_members(writer, value);
            writer.end_object();
            return;
        case Tagging::adjacent:
            writer.begin_object();
            writer.key("type");
            writer.string(variant.name);
            if (variant.shape != Shape::unit)
            {
                writer.key("value");
                variant.write_content(writer, value);
            }
            writer.end_object();
            return;
        }
    }
};

template <HasUnionTable U> struct Codec<U> : UnionCodec<U>
{
};

// From text: a name, or {"name": null}, as every externally tagged unit variant. From a tree: the
// plain-string reading.
template <HasEnumTable E> struct Codec<E>
{
    template <class Source> static Result<void> read(Source& source, E& out)
    {
        constexpr const auto& names = enum_table<E>.names;
        Result<std::size_t> index = std::size_t{0};
        if (Reader* reader = source.as_reader())
            index = read_text_name(*reader, names);
        else
            index = detail::read_plain_name(source, names);
        if (!index)
            return fail(std::move(index).error());
        out = static_cast<E>(*index);
        return {};
    }

    static void write(Writer& writer, E value)
    {
        auto index = static_cast<std::size_t>(value);
        check(index < enum_table<E>.names.size(), "base::json: enumerator without a name");
        writer.string(enum_table<E>.names[index]);
    }

private:
    static Result<std::size_t> read_text_name(Reader& reader, std::span<const std::string_view> names)
    {
        auto token = reader.peek();
        if (!token)
            return fail(std::move(token).error());
        if (*token == Token::string)
        {
            auto name = reader.read_string();
            if (!name)
                return fail(std::move(name).error());
            return detail::find_variant(reader, *name, names, false);
        }
        if (*token != Token::object)
            return fail(reader.error_at_next(text::expected_value));
        BASE_JSON_TRY(reader.begin_object());
        std::string_view key;
        auto more = reader.next_key(key);
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            return fail(reader.error_at(text::expected_value));
        auto index = detail::find_variant(reader, key, names, true);
        if (!index)
            return index;
        BASE_JSON_TRY(detail::read_unit_content(reader, text::expect_unit));
        BASE_JSON_TRY(reader.end_single_member_object());
        return index;
    }
};

} // namespace base::json
