#pragma once
// Typed integer identifiers of the front end and the MIR (VarId, ExprId, FunctionId, ...). Plain values;
// any thread. FunctionId, ParamId and StateKey are shared by the HIR and the MIR.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>

namespace tarnel::hir
{

// An integer wrapped in its own type so that a VarId never passes for an ExprId. Its debug form is the
// type name with the number in parentheses: "ValueId(7)".
template <class Tag, class Rep> struct Id
{
    using rep = Rep;

    Rep value = 0;

    constexpr Id() noexcept = default;
    constexpr explicit Id(Rep v) noexcept : value(v) {}

    // For indexing the table the id names.
    constexpr std::size_t index() const noexcept { return static_cast<std::size_t>(value); }

    friend constexpr bool operator==(Id, Id) noexcept = default;
    friend constexpr auto operator<=>(Id, Id) noexcept = default;

    friend std::ostream& operator<<(std::ostream& out, Id id)
    {
        return out << Tag::name << '(' << +id.value << ')';
    }
};

struct VarIdTag
{
    static constexpr std::string_view name = "VarId";
};
struct MemoryIdTag
{
    static constexpr std::string_view name = "MemoryId";
};
struct ExprIdTag
{
    static constexpr std::string_view name = "ExprId";
};
struct ParamIdTag
{
    static constexpr std::string_view name = "ParamId";
};
struct FunctionIdTag
{
    static constexpr std::string_view name = "FunctionId";
};
struct StateKeyTag
{
    static constexpr std::string_view name = "StateKey";
};

using VarId = Id<VarIdTag, std::uint32_t>;
using MemoryId = Id<MemoryIdTag, std::uint32_t>;
using ExprId = Id<ExprIdTag, std::uint32_t>;
using ParamId = Id<ParamIdTag, std::uint64_t>;
using FunctionId = Id<FunctionIdTag, std::uint64_t>;
using StateKey = Id<StateKeyTag, std::uint64_t>;

} // namespace tarnel::hir

template <class Tag, class Rep> struct std::hash<tarnel::hir::Id<Tag, Rep>>
{
    std::size_t operator()(tarnel::hir::Id<Tag, Rep> id) const noexcept { return std::hash<Rep>{}(id.value); }
};
