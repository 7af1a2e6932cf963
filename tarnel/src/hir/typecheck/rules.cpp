// Shared checking rules and the type table. Build thread only.

#include "tarnel/src/hir/typecheck/rules.h"

#include "tarnel/src/hir/arena_pages.h"

#include <algorithm>
#include <limits>

namespace tarnel::hir::typecheck
{

namespace
{

// The smallest block worth opening: most functions are small and fit in one.
constexpr std::size_t smallest_type_block = 256;

} // namespace

// Sizes the table ahead of checking and never shrinks it. The first block gets room for one type
// per expression, but at least the smallest size: 100 expressions ask for 256, 1000 ask for 1000.
void TypeTable::make_room(std::size_t expressions)
{
    if (entries_.size() >= expressions)
        return;
    // Entries are written at once, the hint must come before they are.
    reserve_prepared(entries_, expressions);
    entries_.resize(expressions);
    if (blocks_.empty())
        reserve_prepared(blocks_.emplace_back(), std::max(expressions, smallest_type_block));
}

// Returns where the next list of this length will start, opening a new block if the last one is
// too full. The caller must append at once, since the room is not reserved for it. With 250 of 256
// places used, a list of 10 opens a block of 512 and the last 6 places stay empty.
Ty* TypeTable::room_for(std::size_t length)
{
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < length)
    {
        const std::size_t last = blocks_.empty() ? 0 : blocks_.back().capacity();
        std::vector<Ty>& block = blocks_.emplace_back();
        // Doubling keeps the number of blocks small however far the first guess was off.
        reserve_prepared(block, std::max({length, 2 * last, smallest_type_block}));
    }
    std::vector<Ty>& block = blocks_.back();
    return block.data() + block.size();
}

// Stores the list in a block and keeps only its address and length in the entry. Blocks are not
// grown past their capacity, so spans handed out by find stay valid while later expressions are
// recorded.
void TypeTable::record(ExprId id, std::span<const Ty> types)
{
    if (id.index() >= entries_.size())
        entries_.resize(id.index() + 1);
    Entry& entry = entries_[id.index()];
    // A null begin marks an id that has no list yet, so count_ counts distinct expressions and not
    // calls.
    if (entry.begin == nullptr)
        ++count_;
    else if (entry.length == types.size())
    {
        // Checked again (a shared expression): its room takes the new list.
        std::copy(types.begin(), types.end(), entry.begin);
        return;
    }
    // The address is taken before the insert, which holds only because room_for guarantees the
    // capacity: a reallocation would leave it dangling. A list whose length changed also comes
    // here and leaves its old room unused.
    Ty* const begin = room_for(types.size());
    blocks_.back().insert(blocks_.back().end(), types.begin(), types.end());
    entry = Entry{begin, types.size()};
}

// An empty optional means never recorded; a recorded list of no types gives a span of length 0
// instead.
std::optional<std::span<const Ty>> TypeTable::find(ExprId id) const
{
    if (id.index() >= entries_.size() || entries_[id.index()].begin == nullptr)
        return std::nullopt;
    const Entry& entry = entries_[id.index()];
    return std::span<const Ty>(entry.begin, entry.length);
}

const Expr* find_expr(const CheckContext& context, ExprId id)
{
    if (id.index() >= context.function.exprs.size())
        return nullptr;
    return &context.function.exprs[id.index()];
}

const Variable* find_variable(const CheckContext& context, VarId id)
{
    if (id.index() >= context.function.variables.size())
        return nullptr;
    return &context.function.variables[id.index()];
}

std::size_t block_count(const HirBlock& block)
{
    return block.values.empty() ? 1 : block.values.size();
}

Checked<void> check_valid_type(const Ty& ty)
{
    if (ty.timing != Timing::event)
        return ok();
    if (const Atom* atom = ty.atom())
    {
        // An absent width is not equal to 0, so a scalar event passes.
        if (atom->width == std::uint16_t{0})
            return base::fail(ZeroWidthEvent{*atom});
        return ok();
    }
    std::vector<Atom> fields;
    // The reported index counts leaves. It is also the field's index once check_no_nested_field
    // has passed.
    Ty::collect_leaves(ty.shape, fields);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].width == std::uint16_t{0})
            return base::fail(ZeroLaneEventField{i});
    return ok();
}

Checked<void> check_no_nested_field(const Ty& ty)
{
    if (!ty.is_structured_event())
        return ok();
    for (const TyShape& field : *ty.shape.members())
        if (field.is_tuple())
            return base::fail(NestedEventField{});
    return ok();
}

Checked<void> check_event_type(const Ty& ty)
{
    if (ty.timing != Timing::event)
        return base::fail(NotAnEventType{ty});
    // Nesting is ruled out first, so that the leaf index in ZeroLaneEventField names a field.
    if (Checked<void> nested = check_no_nested_field(ty); !nested)
        return nested;
    return check_valid_type(ty);
}

Checked<void> check_multi_value_types(std::span<const Ty> types, std::string_view what)
{
    // A single plain tuple is allowed; the same tuple next to a second value is not.
    if (types.size() >= 2)
        for (const Ty& ty : types)
            if (ty.shape.is_tuple() && !ty.is_structured_event())
                return base::fail(TupleAmongValues{what});
    // Separate passes fix which error wins: a nested field in the second type is reported before a
    // zero width in the first.
    for (const Ty& ty : types)
        if (Checked<void> nested = check_no_nested_field(ty); !nested)
            return nested;
    for (const Ty& ty : types)
        if (Checked<void> valid = check_valid_type(ty); !valid)
            return valid;
    return ok();
}

Checked<OperandType> literal_operand_type(const ElementVec& literal)
{
    const std::size_t length = literal.size();
    // Must come before the cast below, where 65536 would wrap to 0.
    if (length > std::numeric_limits<std::uint16_t>::max())
        return base::fail(LiteralTooWide{length});
    Atom atom{literal.element_type(), std::nullopt};
    if (length != 1)
        atom.width = static_cast<std::uint16_t>(length);
    return OperandType{atom, Timing::uniform};
}

// Works out the base's own type with place_type, has the base checked against it, then compares
// the chosen member with the expected type.
Checked<void> check_projection(CheckContext& context, ExprId base, std::uint64_t index,
                               std::span<const Ty> expected)
{
    if (expected.size() != 1)
        return base::fail(ValueCountMismatch{1, expected.size()});
    Checked<Ty> base_type = place_type(context, base);
    if (!base_type)
        return pass_on(std::move(base_type));
    const Ty& b = *base_type;
    if (b.is_structured_event())
        return base::fail(ProjectEventField{});
    // The base is checked against the type just found for it, so this call is about its own rules
    // and not about a mismatch.
    if (Checked<void> checked = check_expr(context, base, b); !checked)
        return checked;
    const std::vector<TyShape>* members = b.shape.members();
    if (members == nullptr)
        return base::fail(ProjectFromNonTuple{index, b});
    if (index >= members->size())
        return base::fail(ProjectIndexOutOfRange{index, members->size()});
    const TyShape& member = (*members)[index];
    // The member has no timing of its own, so the tuple's is compared: an f32 member of a uniform
    // tuple does not fit a stream f32 slot.
    if (b.timing != expected[0].timing || member != expected[0].shape)
        return base::fail(ProjectMismatch{expected[0], Ty{member, b.timing}});
    return ok();
}

const Ty& unit_uniform()
{
    // Built on the first call and kept until the program ends, so a span over the returned
    // reference stays valid.
    static const Ty unit = Ty::scalar(PrimitiveType::unit, Timing::uniform);
    return unit;
}

const Ty& bool_uniform()
{
    static const Ty flag = Ty::scalar(PrimitiveType::bool_, Timing::uniform);
    return flag;
}

Atom i32_atom()
{
    return Atom{PrimitiveType::i32, std::nullopt};
}

} // namespace tarnel::hir::typecheck
