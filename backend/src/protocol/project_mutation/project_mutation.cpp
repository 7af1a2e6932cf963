// The project mutation's envelope through its union table, and the transaction's list read element by
// element through it; every record's table is instantiated here once.

#include "backend/src/protocol/project_mutation/project_mutation.h"

#include "backend/src/protocol/request/buffered.h"
#include "base/src/json/io.h"

#include <type_traits>

namespace backend::protocol::project_mutation
{

// The noexcept moves defaulted below rely on this: if an alternative's move could throw, the
// exception would end the program through std::terminate. A new alternative with a throwing move
// stops the build here instead.
static_assert(std::is_nothrow_move_constructible_v<ProjectMutation::variant> &&
              std::is_nothrow_move_assignable_v<ProjectMutation::variant>);

// Defaulted out of line, so the variant's copy, move and destroy code is generated in this source
// file rather than in each one that includes the header.
ProjectMutation::ProjectMutation(const ProjectMutation&) = default;
ProjectMutation::ProjectMutation(ProjectMutation&&) noexcept = default;
ProjectMutation& ProjectMutation::operator=(const ProjectMutation&) = default;
ProjectMutation& ProjectMutation::operator=(ProjectMutation&&) noexcept = default;
ProjectMutation::~ProjectMutation() = default;

base::Result<ProjectMutation> deserialize_project_mutation(const base::json::Value& content)
{
    return request::read_buffered<ProjectMutation>(content);
}

// Reads only the tag, matched against the union table's names, and returns a number without
// building the mutation.
base::Result<std::size_t> deserialize_project_mutation_tag(const base::json::Value& action)
{
    base::json::ValueSource source(action, base::json::Flavour::buffered);
    return base::json::detail::read_tag(source, base::json::union_table<ProjectMutation>.names, true);
}

base::Result<std::vector<ProjectMutation>> deserialize_mutation_list(const base::json::Value& content)
{
    namespace json = base::json;
    json::ValueSource source(content, json::Flavour::buffered);
    // Must precede the as_array calls below, which presuppose an array.
    BASE_JSON_TRY(json::expect_token(static_cast<json::Source&>(source), json::Token::array,
                                     json::text::expect_sequence));
    std::vector<ProjectMutation> mutations;
    mutations.reserve(content.as_array().size());
    for (const json::Value& element : content.as_array())
    {
        auto mutation = deserialize_project_mutation(element);
        // The first bad element fails the whole list: if the third of five is bad, the two already
        // built are dropped and the last two are not read.
        if (!mutation)
            return base::fail(std::move(mutation).error());
        mutations.push_back(std::move(*mutation));
    }
    return mutations;
}

base::Result<void> MutationList::read(base::json::Source& source, std::vector<ProjectMutation>& out)
{
    namespace json = base::json;
    // Buffered content is a tree already: its node is read in place rather than copied again.
    if (json::ValueSource* tree = source.as_tree())
    {
        auto list = deserialize_mutation_list(tree->node());
        if (!list)
            return base::fail(std::move(list).error());
        // Reading through the node does not advance the source, so the value is skipped here to
        // leave the source past it. `out` is assigned only afterwards, so a failure leaves it
        // unchanged.
        BASE_JSON_TRY(tree->skip());
        out = std::move(*list);
        return {};
    }
    auto value = json::read_value(source, json::MemberOrder::as_met);
    if (!value)
        return base::fail(std::move(value).error());
    auto list = deserialize_mutation_list(*value);
    // The list was read from a separate tree, so its error goes through the source's locate; an
    // error from read_value is returned as it is.
    if (!list)
        return base::fail(source.locate(std::move(list).error()));
    out = std::move(*list);
    return {};
}

void MutationList::write(base::json::Writer& writer, const std::vector<ProjectMutation>& mutations)
{
    // An empty list still writes its opening and closing, giving an empty array.
    writer.begin_array();
    for (const ProjectMutation& mutation : mutations)
        base::json::Codec<ProjectMutation>::write(writer, mutation);
    writer.end_array();
}

} // namespace backend::protocol::project_mutation

namespace base::json
{

// Forwards to the generic union codec, so users of this specialisation need only its declaration
// and the union's reading code stays in this source file.
Result<void> Codec<backend::protocol::project_mutation::ProjectMutation>::read(
    Source& source, backend::protocol::project_mutation::ProjectMutation& out)
{
    return UnionCodec<backend::protocol::project_mutation::ProjectMutation>::read(source, out);
}

void Codec<backend::protocol::project_mutation::ProjectMutation>::write(
    Writer& writer, const backend::protocol::project_mutation::ProjectMutation& value)
{
    UnionCodec<backend::protocol::project_mutation::ProjectMutation>::write(writer, value);
}

} // namespace base::json
