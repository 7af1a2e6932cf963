// The MIR function form: operands, edges, block definition with its value checks, memories and block
// names. Build thread only.

#include "tarnel/src/mir/function.h"

#include "base/src/overloaded.h"
#include "base/src/rebuild_assign.h"
#include "base/src/stop.h"
#include "tarnel/src/hir/arena_pages.h"
#include "tarnel/src/mir/each_defined.h"
#include "tarnel/src/mir/messages.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace tarnel::mir
{
namespace
{

// memory_value_type() stores a channel count in 16 bits, so a memory may hold at most 65535
// channels; one more would wrap to 0.
constexpr std::size_t max_memory_channels = std::numeric_limits<std::uint16_t>::max();

using base::Overloaded;

// Takes the callable by reference so that the overloads below hand on one and the same object:
// whatever state it keeps, such as a running position, carries over from list to list.
template <class F> void each_operand(const std::vector<Operand>& operands, F& f)
{
    for (const Operand& operand : operands)
        f(operand);
}

// Calls f with each operand the instruction reads, in operands() order, without building the list:
// define_block checks every instruction of every lowered block, and a list per instruction was among a large
// build's most frequent allocations.
template <class F> void each_operand(const Instruction& instruction, F&& f)
{
    instruction.visit(Overloaded{
        [&](const Copy& i) { f(i.src); },
        [&](const Apply& i) { each_operand(i.operands, f); },
        [&](const Call& i)
        {
            // A segment's operands come before the arguments, and an output without an init adds
            // nothing. With inits {none, x} and two arguments the walk is offset, length, x, first
            // argument, second argument, so a place in the walk is not an output's index.
            if (i.segment)
            {
                f(i.segment->offset);
                f(i.segment->length);
                for (const std::optional<Operand>& init : i.segment->output_inits)
                    if (init)
                        f(*init);
            }
            each_operand(i.args, f);
        },
        [&](const ToStream& i) { f(i.src); },
        [&](const Splat& i) { f(i.src); },
        [&](const ReduceFirst& i)
        {
            f(i.source);
            f(i.fallback);
        },
        [&](const ReduceLast& i)
        {
            f(i.source);
            f(i.fallback);
        },
        [&](const ReduceAt& i)
        {
            f(i.source);
            f(i.index);
            f(i.fallback);
        },
        [&](const FindFirst& i)
        {
            f(i.source);
            f(i.comparand);
        },
        [&](const Cast& i) { f(i.src); },
        [&](const EmitEvent& i)
        {
            f(i.frame);
            if (i.payload)
                f(*i.payload);
        },
        [](const Load&) {},
        [&](const Store& i) { f(i.value); },
        [](const ResetState&) {},
    });
}

// The terminator's operands in Terminator::operands() order: return values; edge arguments in edge order;
// then the condition or scrutinee.
template <class F> void each_operand(const Terminator& terminator, F&& f)
{
    // define_block reports a bad operand by its place in this walk, so the order is part of the
    // error. For a Branch with two then arguments and one else argument, the condition is at
    // position 3. No handler here is generic, so a terminator kind without its own handler does
    // not compile.
    std::visit(
        Overloaded{
            [&](const Return& t) { each_operand(t.values, f); },
            [&](const Jump& t) { each_operand(t.args, f); },
            [&](const Branch& t)
            {
                each_operand(t.then_args, f);
                each_operand(t.else_args, f);
                f(t.condition);
            },
            [&](const Switch& t)
            {
                for (const MirSwitchArm& arm : t.arms)
                    each_operand(arm.args, f);
                each_operand(t.default_args, f);
                f(t.scrutinee);
            },
        },
        terminator.kind);
}

} // namespace

// Nothing for every operand kind other than Value, so callers need no test of the kind first.
std::optional<ValueId> Operand::value_id() const noexcept
{
    if (const Value* v = as<Value>())
        return v->id;
    return std::nullopt;
}

bool operator==(const Operand& a, const Operand& b)
{
    // Equal indexes are what let each handler below call std::get on `b` without it throwing.
    // Operands of different kinds are never equal, even where they would yield the same number.
    if (a.kind.index() != b.kind.index())
        return false;
    return std::visit(
        Overloaded{
            [&](const Const& left)
            {
                const Const& right = std::get<Const>(b.kind);
                return left.timing == right.timing && left.values == right.values;
            },
            [&](const Value& left) { return left.id == std::get<Value>(b.kind).id; },
            [](const SegmentLength&) { return true; },
            [&](const SampleRate& left) { return left.timing == std::get<SampleRate>(b.kind).timing; },
            [&](const Param& left) { return left.id == std::get<Param>(b.kind).id; },
            [&](const EmptyEvent& left) { return left.ty == std::get<EmptyEvent>(b.kind).ty; },
        },
        a.kind);
}

CallSegment::CallSegment(Operand offset, Operand length, std::vector<std::optional<Operand>> output_inits,
                         std::size_t result_count)
    : offset(std::move(offset)), length(std::move(length)), output_inits(std::move(output_inits))
{
    // `this->` is needed: the plain name means the constructor's parameter, which the initializer
    // list has already moved from.
    base::check(this->output_inits.size() == result_count, messages::output_inits_per_output);
}

std::vector<ValueId> Instruction::defined_values() const
{
    std::vector<ValueId> out;
    each_defined(*this, [&](ValueId id) { out.push_back(id); });
    return out;
}

// The pointers lead into this instruction, so the list must not outlive it or be used after its
// operands change. Where no list is needed, each_operand does the same walk without allocating.
std::vector<const Operand*> Instruction::operands() const
{
    std::vector<const Operand*> out;
    each_operand(*this, [&](const Operand& operand) { out.push_back(&operand); });
    return out;
}

std::ostream& operator<<(std::ostream& out, EdgeKind kind)
{
    // The last tag leaves the switch by `break` instead of returning, so that the function ends in
    // a return on every path.
    switch (kind.tag())
    {
    case EdgeKind::Tag::jump:
        return out << "Jump";
    case EdgeKind::Tag::branch_true:
        return out << "BranchTrue";
    case EdgeKind::Tag::branch_false:
        return out << "BranchFalse";
    case EdgeKind::Tag::switch_arm:
        return out << "SwitchArm(" << kind.arm_index() << ')';
    case EdgeKind::Tag::switch_default:
        break;
    }
    return out << "SwitchDefault";
}

// One entry per edge, not per target: a Branch whose two sides lead to the same block gives two
// entries, each with its own arguments. A Return gives an empty list. The order agrees with that
// of the edge arguments in operands().
std::vector<OutgoingEdge> Terminator::edges() const
{
    std::vector<OutgoingEdge> out;
    std::visit(
        Overloaded{
            [](const Return&) {},
            [&](const Jump& t) {
                out.push_back({EdgeKind::jump(), t.target, t.args});
            },
            [&](const Branch& t)
            {
                out.push_back({EdgeKind::branch_true(), t.then_target, t.then_args});
                out.push_back({EdgeKind::branch_false(), t.else_target, t.else_args});
            },
            [&](const Switch& t)
            {
                for (std::size_t i = 0; i < t.arms.size(); ++i)
                    out.push_back({EdgeKind::switch_arm(i), t.arms[i].target, t.arms[i].args});
                out.push_back({EdgeKind::switch_default(), t.default_target, t.default_args});
            },
        },
        kind);
    return out;
}

std::vector<const Operand*> Terminator::operands() const
{
    std::vector<const Operand*> out;
    each_operand(*this, [&](const Operand& operand) { out.push_back(&operand); });
    return out;
}

std::ostream& operator<<(std::ostream& out, const DefineBlockError& error)
{
    if (const BlockReplaced* replaced = std::get_if<BlockReplaced>(&error))
        return out << "BlockReplaced { block: " << replaced->block << " }";
    const ValueOutOfRange& range = std::get<ValueOutOfRange>(error);
    // Indexed by the numeric value of ValuePlace::Site, so the names must stay in the order of
    // that enum.
    constexpr const char* sites[] = {"BlockParam", "Instruction", "Terminator"};
    return out << "ValueOutOfRange { place: " << sites[static_cast<int>(range.place.site)] << '('
               << range.place.position << "), value: " << range.value << " }";
}

MirFunction::MirFunction(std::string name, std::vector<PortType> outputs)
    : outputs(std::move(outputs)), name(std::move(name))
{
}

ValueId MirFunction::new_value(PortType ty)
{
    // The id is the index the new entry is about to take, so it is read before the push. Growing
    // the table may move its entries: don't hold a reference from value() across this call.
    const ValueId id(static_cast<ValueId::rep>(values.size()));
    values.push_back(ValueInfo{ValueName(), std::nullopt, std::move(ty)});
    return id;
}

// All names share one text, and a value keeps only an offset and a length. If the text is "gain",
// naming a value "mix" stores offset 4 and length 3 and leaves "gainmix". The offset must
// therefore be taken before the append. Naming a value again appends the new text and leaves the
// old bytes in place.
ValueName MirFunction::name_value(ValueId id, std::string_view text)
{
    ValueInfo& info = value(id);
    info.name = ValueName(value_names_.size(), text.size());
    value_names_.append(text);
    return info.name;
}

void MirFunction::reserve_names(std::size_t bytes)
{
    // `bytes` comes on top of what is already stored. The reserve may move the text, so its
    // address and capacity are read only afterwards.
    value_names_.reserve(value_names_.size() + bytes);
    // Written front to back once, like the value table.
    hir::prepare_arena(value_names_.data(), value_names_.capacity());
}

std::optional<std::string_view> MirFunction::value_name(ValueId id) const
{
    const ValueName& name = value(id).name;
    if (!name)
        return std::nullopt;
    // The offset is tested first so that the subtraction cannot wrap, and subtracting avoids an
    // offset plus length that could overflow. The view returned below points into the shared text,
    // and a later name_value() may move that text.
    base::check(name.offset_ <= value_names_.size() && name.length_ <= value_names_.size() - name.offset_,
                messages::value_name_outside_text);
    return std::string_view(value_names_).substr(name.offset_, name.length_);
}

ValueInfo& MirFunction::value(ValueId id)
{
    if (id.index() >= values.size())
        base::fatal_stopf(messages::value_out_of_range, id.value, values.size());
    return values[id.index()];
}

const ValueInfo& MirFunction::value(ValueId id) const
{
    // The cast is sound because the other overload only looks the entry up and changes nothing;
    // the result becomes const again on return.
    return const_cast<MirFunction*>(this)->value(id);
}

// The slot starts empty, so edges can name a block before its body exists. define_block() fills
// it, and finish() stops on one still empty.
BlockId MirFunction::declare_block()
{
    const BlockId id(static_cast<BlockId::rep>(blocks.size()));
    blocks.emplace_back();
    return id;
}

// Every value is checked before the slot is touched, so a ValueOutOfRange leaves the function as
// it was. BlockReplaced is different: it is returned after the new block has been stored. A block
// id outside the table stops the build instead of returning an error.
base::Result<void, DefineBlockError> MirFunction::define_block(BlockId id, Block block)
{
    auto outside = [&](ValueId value) { return value.index() >= values.size(); };
    auto refuse = [](ValuePlace::Site site, std::size_t position, ValueId value) {
        return base::fail(DefineBlockError(ValueOutOfRange{ValuePlace{site, position}, value}));
    };
    for (std::size_t i = 0; i < block.params.size(); ++i)
        if (outside(block.params[i]))
            return refuse(ValuePlace::Site::block_param, i, block.params[i]);
    // The first value outside the table, in the order the refusal names.
    std::optional<ValueId> found;
    const auto find = [&](ValueId value)
    {
        // Only the first hit is kept; without the `!found` test a later bad value would take its
        // place in the error.
        if (!found && outside(value))
            found = value;
    };
    const auto find_used = [&](const Operand& operand)
    {
        if (const Value* used = operand.as<Value>())
            find(used->id);
    };
    for (std::size_t i = 0; i < block.instructions.size(); ++i)
    {
        // Defined values are walked before operands, so an instruction with a bad result and a bad
        // operand is reported for its result.
        each_defined(block.instructions[i], find);
        each_operand(block.instructions[i], find_used);
        if (found)
            return refuse(ValuePlace::Site::instruction, i, *found);
    }
    // Counts every operand, constants included, so the reported position is an index into
    // Terminator::operands(). `found` is still empty here, since the loop above returns as soon as
    // it is set.
    std::size_t position = 0;
    std::optional<std::size_t> found_at;
    each_operand(block.terminator,
                 [&](const Operand& operand)
                 {
                     find_used(operand);
                     if (found && !found_at)
                         found_at = position;
                     ++position;
                 });
    if (found)
        return refuse(ValuePlace::Site::terminator, *found_at, *found);

    if (id.index() >= blocks.size())
        base::fatal_stopf(messages::block_out_of_range, id.value, blocks.size());
    std::optional<Block>& slot = blocks[id.index()];
    // Has to be read before the assignment, after which the slot is always filled.
    const bool replaced = slot.has_value();
    slot = std::move(block);
    if (replaced)
        return base::fail(DefineBlockError(BlockReplaced{id}));
    return {};
}

const Block* MirFunction::block(BlockId id) const
{
    return const_cast<MirFunction*>(this)->block(id);
}

// Null means the block is declared but has no body, either not yet or no longer. The pointer leads
// into the block table, so a later declare_block() may invalidate it.
Block* MirFunction::block(BlockId id)
{
    if (id.index() >= blocks.size())
        base::fatal_stopf(messages::block_out_of_range, id.value, blocks.size());
    std::optional<Block>& slot = blocks[id.index()];
    return slot ? &*slot : nullptr;
}

void MirFunction::remove_block(BlockId id)
{
    if (id == entry)
        base::fatal_stopf(messages::cannot_remove_entry, id.value);
    if (id.index() >= blocks.size())
        base::fatal_stopf(messages::block_out_of_range, id.value, blocks.size());
    // The slot is emptied, not erased, so the ids of the other blocks keep their meaning. finish()
    // cannot tell such a slot from one never defined.
    blocks[id.index()].reset();
}

// Taken means handed out or kept as a base, or of the form base_N with N below that base's
// counter. With the counter of "loop" at 4, "loop_2" and "loop_3" are taken, while "loop_4" and
// "loop_02" are not.
bool MirFunction::is_block_name_taken(std::string_view name) const
{
    if (requested_block_names_.contains(name))
        return true;
    // The last underscore is the one that counts, since a base may contain others: "a_b_3" splits
    // into "a_b" and 3.
    const std::size_t cut = name.rfind('_');
    if (cut == std::string_view::npos)
        return false;
    // Only the digits a suffix is written with: no sign, no leading zero, 2 or more.
    const std::string_view digits = name.substr(cut + 1);
    if (digits.empty() || digits.front() < '1' || digits.front() > '9')
        return false;
    std::size_t suffix = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), suffix);
    // Rejects a number too large for size_t, trailing text as in "3x", and the suffix 1, because
    // counters start at 2.
    if (error != std::errc() || end != digits.data() + digits.size() || suffix < 2)
        return false;
    const auto next = next_block_suffix_.find(name.substr(0, cut));
    return next != next_block_suffix_.end() && suffix < next->second;
}

// Three calls with "loop" give "loop", "loop_2" and "loop_3". If "loop_3" had earlier been handed
// out as a base of its own, the third call would skip it and give "loop_4".
std::string MirFunction::unique_block_name(std::string_view base)
{
    // A base with a counter is taken; otherwise one that nothing has taken is handed out as it is.
    auto next = next_block_suffix_.find(base);
    if (next == next_block_suffix_.end())
    {
        // The base may be taken by another base's suffix: once "loop" has produced "loop_2",
        // asking for "loop_2" starts a counter of its own and gives "loop_2_2".
        if (!is_block_name_taken(base))
            return *requested_block_names_.emplace(base).first;
        next = next_block_suffix_.emplace(std::string(base), 2).first;
    }
    // A suffixed candidate can only have been taken as a request: no other base writes the same text, and
    // this base's counter is past every suffix it handed out. The candidate is grown to size, not reserved
    // for the longest suffix, so that a short name stays within the string and costs no allocation.
    std::string chosen(base);
    chosen.push_back('_');
    const std::size_t stem = chosen.size();
    while (true)
    {
        // digits10 is one less than the number of digits in the largest size_t, so with the extra
        // character each value fits and to_chars cannot fail. The counter advances even when the
        // candidate is refused, so no number is tried twice.
        char digits[std::numeric_limits<std::size_t>::digits10 + 1];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), next->second++);
        chosen.append(digits, written.ptr);
        if (!requested_block_names_.contains(chosen))
            return chosen;
        // Cuts back to the base and its underscore, so the next number replaces this one instead
        // of following it.
        chosen.resize(stem);
    }
}

MirMemoryId MirFunction::new_memory(ElementVec init)
{
    if (init.size() > max_memory_channels)
        base::fatal_stopf(messages::memory_too_wide, init.size());
    const MirMemoryId id(static_cast<MirMemoryId::rep>(memories.size()));
    // Read before `init` is moved from: the braces on the next line are evaluated left to right,
    // so asking there would come after the move.
    const PrimitiveType element = init.element_type();
    memories.push_back(MirMemory{std::move(init), std::nullopt, element});
    return id;
}

MirMemory& MirFunction::memory(MirMemoryId id)
{
    if (id.index() >= memories.size())
        base::fatal_stopf(messages::memory_out_of_range, id.value, memories.size());
    return memories[id.index()];
}

const MirMemory& MirFunction::memory(MirMemoryId id) const
{
    return const_cast<MirFunction*>(this)->memory(id);
}

PortType MirFunction::memory_value_type(MirMemoryId id) const
{
    const MirMemory& m = memory(id);
    const std::size_t channels = m.init.size();
    // Checked again although new_memory() refuses wider ones, because memory() hands out a mutable
    // reference through which `init` can change.
    base::check(channels <= max_memory_channels, messages::memory_count_wider_than_u16);
    ops::Width width;
    // One channel keeps the default width and is not given a width of 1; two channels give a width
    // of 2. The timing is uniform whatever the memory holds.
    if (channels != 1)
        width = static_cast<std::uint16_t>(channels);
    return ops::AtomType{m.element, width, Timing::uniform};
}

// Stops at the lowest-numbered block without a body, so it is to be called once every declared
// block has been defined.
void MirFunction::finish() const
{
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (!blocks[i])
            base::fatal_stopf(messages::block_never_defined, static_cast<unsigned>(i));
}

Operand::Operand(const Operand&) = default;
// The noexcept matters here and on the moves below: a growing std::vector moves copyable elements
// only if their move cannot throw, and copies them otherwise.
Operand::Operand(Operand&&) noexcept = default;
Operand& Operand::operator=(const Operand&) = default;
Operand& Operand::operator=(Operand&&) noexcept = default;
Operand::~Operand() = default;

Instruction::Instruction(const Instruction&) = default;
Instruction::Instruction(Instruction&&) noexcept = default;
Instruction& Instruction::operator=(const Instruction& other)
{
    // Both assignments of Instruction go through rebuild_assign, while those of Operand and
    // Terminator assign member by member.
    return base::rebuild_assign(*this, other);
}
Instruction& Instruction::operator=(Instruction&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
Instruction::~Instruction() = default;

Terminator::Terminator(const Terminator&) = default;
Terminator::Terminator(Terminator&&) noexcept = default;
Terminator& Terminator::operator=(const Terminator&) = default;
Terminator& Terminator::operator=(Terminator&&) noexcept = default;
Terminator::~Terminator() = default;

} // namespace tarnel::mir
