// The MIR verifier. Three walks over the live blocks in slot order: definitions and edge targets, then the
// dominator tree of the blocks the entry reaches, then every use and type. Build thread only.

#include "tarnel/src/mir/verify.h"

#include "base/src/stop.h"
#include "tarnel/src/mir/print.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace tarnel::mir
{
namespace
{

using Fault = base::Result<void, std::string>;

// Checks that a MIR function is well formed and returns the first fault found, as text that names
// the place and the problem. verify makes one Verifier per function; its check_shape fills defs_
// and proves the entry and the edge targets live, which the later steps index without testing
// again. build_dominators then turns the edges into reachability and dominance numbers, and
// check_block tests uses and types against those tables. A Fault converts to true on success, so
// !fault means that something was found. verify_step puts the same check between steps, but only
// in builds that define VESSIK_VERIFY_MIR.
constexpr std::string_view instruction_names[] = {
    "Copy",     "Apply",     "Call", "ToStream",  "Splat", "ReduceFirst", "ReduceLast",
    "ReduceAt", "FindFirst", "Cast", "EmitEvent", "Load",  "Store",       "ResetState",
};
// The names are looked up by the variant's index, so they must stand in the order of its
// alternatives. The assertion compares only the counts; the order has to be kept by hand when a
// kind is added or moved.
static_assert(std::size(instruction_names) == std::variant_size_v<Instruction::Kind>);

std::string value_text(ValueId id)
{
    return "%" + std::to_string(id.index());
}
std::string block_text(BlockId id)
{
    return "bb" + std::to_string(id.index());
}

// Leaves the width absent, which compatible reads as one channel.
PortType atom(PrimitiveType element, Timing timing)
{
    return ops::AtomType{element, std::nullopt, timing};
}

// Equal as the run machine compares ports: an absent width is one channel, and Unit values, which have no
// run-time presence, agree with one another whatever their shape.
bool compatible(const PortType& actual, const PortType& expected)
{
    const ops::AtomType* a = actual.as_atom();
    const ops::AtomType* e = expected.as_atom();
    if (a && e)
    {
        // Stands before the general comparison so that a uniform unit and a stream unit of another
        // width still agree.
        if (a->element == PrimitiveType::unit && e->element == PrimitiveType::unit)
            return true;
        // Element and timing must be equal, while f32 and f32<1> agree because both count as one
        // channel; f32<2> agrees with neither.
        return a->element == e->element && a->timing == e->timing &&
               a->width.value_or(1) == e->width.value_or(1);
    }
    // Exactly one side is an atom here, and an atom never matches a structured type, even one with
    // a single field.
    if (a || e)
        return false;
    const std::vector<ops::FieldType>& af = *actual.as_structured();
    const std::vector<ops::FieldType>& ef = *expected.as_structured();
    // The sizes are compared first because the loop below indexes both lists with one counter.
    // Fields are then matched by position.
    if (af.size() != ef.size())
        return false;
    for (std::size_t i = 0; i < af.size(); ++i)
        if (af[i].element != ef[i].element || af[i].width.value_or(1) != ef[i].width.value_or(1))
            return false;
    return true;
}

// Holds the tables for one verification of one function, which it refers to and which must outlive
// it. Call run once per object: defs_ keeps its entries, so a second run would report the values
// as defined twice.
class Verifier
{
public:
    explicit Verifier(const MirFunction& function) : f_(function), defs_(function.values.size()) {}

    Fault run()
    {
        // This has to come first. It proves that the targets are live, and build_dominators uses
        // them as indices without a test of its own.
        if (Fault fault = check_shape(); !fault)
            return fault;
        build_dominators();
        // Unreachable blocks are checked as well; check_use merely drops the dominance question
        // for them.
        for (std::uint32_t b = 0; b < f_.blocks.size(); ++b)
            if (f_.blocks[b])
                if (Fault fault = check_block(BlockId(b), *f_.blocks[b]); !fault)
                    return fault;
        return {};
    }

private:
    // Where a value is defined: by the function (an input), or in a block before instruction `position`
    // (parameters before position 0).
    struct Def
    {
        bool defined = false;
        bool input = false;
        std::uint32_t block = 0;
        // The result of instruction i is stored with position i + 1, so it counts as available
        // from the next instruction on and not to the instruction that makes it.
        std::size_t position = 0;
    };

    // Where a fault stands; its text is only built for the fault reported.
    struct Site
    {
        enum class Kind : std::uint8_t
        {
            function,
            inputs,
            block,
            instruction,
            terminator,
        };
        Kind kind = Kind::function;
        std::uint32_t block = 0;
        // Read only for instruction sites; the other kinds leave it at zero.
        std::size_t index = 0;
    };
    // What an operand is to its position: "operand", "argument", ... with its index when `index` is set.
    struct Role
    {
        // Keeps the edge by pointer, so the EdgeKind must live as long as the Role. Callers pass
        // the kind of the edge they are looping over and use the Role within that call.
        Role(std::string_view name, std::optional<std::size_t> index = std::nullopt,
             const EdgeKind* edge = nullptr)
            : name(name), index(index), edge(edge)
        {
        }

        std::string_view name;
        std::optional<std::size_t> index;
        const EdgeKind* edge; // an edge argument's edge
    };

    std::string text(const Site& site) const
    {
        switch (site.kind)
        {
        case Site::Kind::function:
            return where_function();
        case Site::Kind::inputs:
            return where_function() + ", inputs";
        case Site::Kind::block:
            return where_block(BlockId(site.block));
        case Site::Kind::instruction:
            return where_instruction(BlockId(site.block), site.index);
        case Site::Kind::terminator:
            return where_terminator(BlockId(site.block));
        }
        // Each enumerator returns above, so this line only gives the function a value on the path
        // after the switch.
        return {};
    }
    // A role named output init with index 1 reads output init 1; with an edge set, the text begins
    // with the word edge and that edge's kind.
    static std::string text(const Role& role)
    {
        std::string out = role.edge ? "edge " + edge_text(*role.edge) + " " : std::string();
        out += role.name;
        if (role.index)
            out += " " + std::to_string(*role.index);
        return out;
    }

    std::string where_function() const { return "function \"" + f_.name + "\""; }
    std::string where_block(BlockId id) const
    {
        std::string text = where_function() + ", " + block_text(id);
        if (const Block* block = f_.block(id); block && block->name)
            text += " \"" + *block->name + "\"";
        return text;
    }
    // Yields text such as: function "gain", bb0 "entry", instruction 0 (Apply). The block and the
    // index are used unchecked, so the site must name an existing instruction of a live block.
    std::string where_instruction(BlockId id, std::size_t index) const
    {
        const Instruction& instruction = f_.blocks[id.index()]->instructions[index];
        return where_block(id) + ", instruction " + std::to_string(index) + " (" +
               std::string(instruction_names[instruction.kind.index()]) + ")";
    }
    std::string where_terminator(BlockId id) const { return where_block(id) + ", terminator"; }

    static Fault fail(std::string where, const std::string& what) { return base::fail(where + ": " + what); }
    Fault fail(const Site& site, const std::string& what) const { return fail(text(site), what); }

    // The range test must come first, since an id past the slots would otherwise be used as an
    // index. A slot that exists but was emptied is not live either.
    bool live(BlockId id) const { return id.index() < f_.blocks.size() && f_.blocks[id.index()].has_value(); }

    std::string out_of_table(ValueId id) const
    {
        return value_text(id) + " is outside the value table of " + std::to_string(f_.values.size()) +
               " values";
    }

    // Records the single definition of a value. One Def per value is enough for check_use only
    // because a second definition is refused here, whether it comes from an input, a parameter or
    // a result.
    Fault define(ValueId id, Def def, const Site& site)
    {
        if (id.index() >= f_.values.size())
            return fail(site, out_of_table(id));
        if (defs_[id.index()].defined)
            return fail(site, value_text(id) + " is defined more than once");
        // Callers pass the flag as false; it is set only once both tests have passed.
        def.defined = true;
        defs_[id.index()] = def;
        return {};
    }

    // Definitions, the entry block and every edge's target, before anything depends on them.
    Fault check_shape()
    {
        if (f_.outputs.empty())
            return fail(where_function(), "a function returns at least one value");
        // Comes before the next test and the dominator walk, which both read the entry's slot
        // directly.
        if (!live(f_.entry))
            return fail(where_function(), "the entry " + block_text(f_.entry) + " is not a defined block");
        // Block parameters get their values from edge arguments, and the start of the function is
        // not an edge. What comes from outside is listed in the function's inputs.
        if (!f_.blocks[f_.entry.index()]->params.empty())
            return fail(where_block(f_.entry), "the entry block has parameters");
        // Inputs are recorded before any block, so a block that defines an input's id again is the
        // place reported.
        for (ValueId input : f_.inputs)
            if (Fault fault = define(input, Def{false, true, 0, 0}, Site{Site::Kind::inputs}); !fault)
                return fault;
        for (std::uint32_t b = 0; b < f_.blocks.size(); ++b)
        {
            if (!f_.blocks[b])
                continue;
            const BlockId id(b);
            const Block& block = *f_.blocks[b];
            // Position 0 makes a parameter available to every instruction of its block, the first
            // one included.
            for (ValueId param : block.params)
                if (Fault fault = define(param, Def{false, false, b, 0}, Site{Site::Kind::block, b}); !fault)
                    return fault;
            for (std::size_t i = 0; i < block.instructions.size(); ++i)
                for (ValueId dest : block.instructions[i].defined_values())
                    if (Fault fault =
                            define(dest, Def{false, false, b, i + 1}, Site{Site::Kind::instruction, b, i});
                        !fault)
                        return fault;
            // Targets are checked for unreachable blocks too, because build_dominators collects
            // the edges of every live block and check_terminator reads the target's parameters.
            for (const OutgoingEdge& edge : block.terminator.edges())
                if (!live(edge.target))
                    return fail(where_terminator(id), "edge " + edge_text(edge.kind) + " targets " +
                                                          block_text(edge.target) +
                                                          ", which is not a defined block");
        }
        return {};
    }

    static std::string edge_text(EdgeKind kind)
    {
        std::ostringstream out;
        out << kind;
        return out.str();
    }

    // Immediate dominators over the blocks the entry reaches (Cooper, Harvey and Kennedy), then pre- and
    // post-order numbers of the dominator tree so that each dominance question is two comparisons.
    void build_dominators()
    {
        // Marks a block without a number in rpo_number_ and a block whose dominator is not known
        // yet in idom.
        constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
        const std::size_t n = f_.blocks.size();
        rpo_number_.assign(n, none);
        std::vector<std::vector<std::uint32_t>> successors(n);
        // Edges out of unreachable blocks are recorded here as well. They do no harm to the
        // result, because the dominator loop skips predecessors without an idom entry.
        std::vector<std::vector<std::uint32_t>> predecessors(n);
        for (std::uint32_t b = 0; b < n; ++b)
            if (f_.blocks[b])
                for (const OutgoingEdge& edge : f_.blocks[b]->terminator.edges())
                {
                    successors[b].push_back(edge.target.index());
                    predecessors[edge.target.index()].push_back(b);
                }

        // Reverse post-order of a depth-first walk from the entry.
        std::vector<std::uint32_t> post;
        std::vector<bool> seen(n, false);
        // Each entry pairs a block with the index of its next successor to try. The explicit stack
        // keeps a long chain of blocks from using up the call stack.
        std::vector<std::pair<std::uint32_t, std::size_t>> stack{{f_.entry.index(), 0}};
        seen[f_.entry.index()] = true;
        while (!stack.empty())
        {
            // These are references into the stack's last entry, and emplace_back may move the
            // entries. The index is therefore advanced before the push, and neither name is
            // touched afterwards.
            auto& [b, next] = stack.back();
            if (next < successors[b].size())
            {
                std::uint32_t s = successors[b][next++];
                if (!seen[s])
                {
                    // Marked when pushed, not when finished, so a loop back to a block still on
                    // the stack does not push it again.
                    seen[s] = true;
                    stack.emplace_back(s, 0);
                }
                continue;
            }
            post.push_back(b);
            stack.pop_back();
        }
        // Take edges 0 to 1, 0 to 2, 1 to 3 and 2 to 3. Blocks finish as 3, 1, 2, 0, so the order
        // is 0, 2, 1, 3 and block 3 gets number 3. Unreached blocks are absent and keep the none
        // mark.
        std::vector<std::uint32_t> order(post.rbegin(), post.rend());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            rpo_number_[order[i]] = i;

        std::vector<std::uint32_t> idom(n, none);
        // The entry stands as its own dominator, which ends the climb in intersect; its own entry
        // is never recomputed.
        idom[f_.entry.index()] = f_.entry.index();
        // Finds the closest common dominator by moving the block with the larger number up until
        // both meet. A dominator has a smaller number than the blocks below it, so the climb ends
        // at the entry at the latest. Both arguments must already have an idom entry.
        const auto intersect = [&](std::uint32_t a, std::uint32_t b)
        {
            while (a != b)
            {
                while (rpo_number_[a] > rpo_number_[b])
                    a = idom[a];
                while (rpo_number_[b] > rpo_number_[a])
                    b = idom[b];
            }
            return a;
        };
        // Repeats until a whole pass changes nothing, since a loop's back edge may bring in a
        // predecessor that had no dominator when its target was first handled.
        for (bool changed = true; changed;)
        {
            changed = false;
            // Starts after the entry. In this order each block comes after the block that
            // discovered it, so at least one predecessor has an entry and chosen does not stay
            // none.
            for (std::size_t i = 1; i < order.size(); ++i)
            {
                std::uint32_t b = order[i];
                std::uint32_t chosen = none;
                // In the example, block 3 first takes 1 and then intersects it with 2. Both climb
                // to 0, so 0 becomes the immediate dominator of 3.
                for (std::uint32_t p : predecessors[b])
                    if (idom[p] != none)
                        chosen = chosen == none ? p : intersect(p, chosen);
                if (chosen != idom[b])
                {
                    idom[b] = chosen;
                    changed = true;
                }
            }
        }

        std::vector<std::vector<std::uint32_t>> children(n);
        // The entry is left out because it is its own idom; as its own child it would make the
        // walk below endless.
        for (std::uint32_t b : order)
            if (b != f_.entry.index())
                children[idom[b]].push_back(b);
        // Unreachable blocks keep zero in both tables. Those zeros say nothing about dominance, so
        // reachable has to be asked first.
        enter_.assign(n, 0);
        leave_.assign(n, 0);
        // One clock numbers both entering and leaving, so a block's interval encloses the
        // intervals of the blocks it dominates. In the example block 0 gets 0 to 7, block 2 gets 1
        // to 2, block 1 gets 3 to 4 and block 3 gets 5 to 6.
        std::uint32_t clock = 0;
        std::vector<std::pair<std::uint32_t, std::size_t>> walk{{f_.entry.index(), 0}};
        enter_[f_.entry.index()] = clock++;
        while (!walk.empty())
        {
            // As in the first walk, the references may dangle once emplace_back has run, so the
            // loop continues at once.
            auto& [b, next] = walk.back();
            if (next < children[b].size())
            {
                std::uint32_t c = children[b][next++];
                enter_[c] = clock++;
                walk.emplace_back(c, 0);
                continue;
            }
            leave_[b] = clock++;
            walk.pop_back();
        }
    }

    bool reachable(std::uint32_t b) const
    {
        return rpo_number_[b] != std::numeric_limits<std::uint32_t>::max();
    }
    // True when b's interval lies within a's, which includes a equal to b. With the numbers above,
    // 0 dominates 3 since 5 to 6 lies within 0 to 7, but 1 does not, since 6 is beyond 4. Both
    // blocks must be reachable.
    bool dominates(std::uint32_t a, std::uint32_t b) const
    {
        return enter_[a] <= enter_[b] && leave_[b] <= leave_[a];
    }

    // A use at `position` of block b (instructions.size() for the terminator). Uses in blocks the entry
    // cannot reach only need a definition: nothing runs them, and merging a block into its only predecessor
    // inside an unreachable loop legitimately leaves a use before its definition until the block is removed.
    Fault check_use(ValueId id, std::uint32_t b, std::size_t position, const Site& site) const
    {
        if (id.index() >= f_.values.size())
            return fail(site, out_of_table(id));
        const Def& def = defs_[id.index()];
        if (!def.defined)
            return fail(site, value_text(id) + " is used but nothing defines it");
        // Inputs have their values before the entry runs, so they reach every position.
        if (def.input)
            return {};
        if (!reachable(b))
            return {};
        // Within one block the position decides: the result of instruction 2 is stored as 3, so a
        // use at 2 fails and a use at 3 passes. Across blocks the defining block must be reachable
        // and dominate the using one.
        const bool reaches =
            def.block == b ? def.position <= position : reachable(def.block) && dominates(def.block, b);
        if (!reaches)
            return fail(site, value_text(id) + " is used where its definition in " +
                                  block_text(BlockId(def.block)) + " does not reach on every path");
        return {};
    }

    // The operand's type; none for a parameter, whose type only the module knows, and for a value outside
    // the table, which check_use reports.
    std::optional<PortType> type_of(const Operand& operand) const
    {
        if (const Const* c = operand.as<Const>())
        {
            const std::size_t count = c->values.size();
            // A single element is given no width, like a plain atom; four f32 elements give
            // f32<4>. The timing is the constant's own.
            return PortType(ops::AtomType{
                c->values.element_type(),
                count == 1 ? ops::Width() : ops::Width(static_cast<std::uint16_t>(count)), c->timing});
        }
        if (const Value* v = operand.as<Value>())
            return v->id.index() < f_.values.size() ? std::optional(f_.values[v->id.index()].ty)
                                                    : std::nullopt;
        if (operand.as<SegmentLength>())
            return atom(PrimitiveType::i32, Timing::uniform);
        if (const SampleRate* rate = operand.as<SampleRate>())
            return atom(PrimitiveType::f32, rate->timing);
        if (const EmptyEvent* empty = operand.as<EmptyEvent>())
            return empty->ty;
        return std::nullopt;
    }

    // Builds messages such as: operand 0 %3 is f32 stream, expected f32 uniform. The expected part
    // is free text, because some rules ask for only a timing or a channel count.
    Fault mismatch(const Site& site, const Role& role, const std::string& subject, const PortType& actual,
                   const std::string& expected) const
    {
        return fail(site,
                    text(role) + " " + subject + " is " + print_port_type(actual) + ", expected " + expected);
    }

    // The use, the operand kind's own timing rule, then its type against what the position expects.
    Fault check_operand(const Operand& operand, std::uint32_t b, std::size_t position, const Site& site,
                        const Role& role, const PortType* expected = nullptr) const
    {
        // Comes before the type is asked for: type_of gives none for an id outside the table, and
        // none is accepted further down.
        if (std::optional<ValueId> id = operand.value_id())
            if (Fault fault = check_use(*id, b, position, site); !fault)
                return fault;
        const Const* constant = operand.as<Const>();
        const SampleRate* rate = operand.as<SampleRate>();
        // Holds whether or not an expected type is given: constants and the sample rate may be
        // uniform or stream only.
        if ((constant && constant->timing == Timing::event) || (rate && rate->timing == Timing::event))
            return fail(site, text(role) + " " + print_operand(operand) + " is event-timed");
        if (const EmptyEvent* empty = operand.as<EmptyEvent>(); empty && empty->ty.timing() != Timing::event)
            return fail(site, text(role) + " " + print_operand(operand) + " is not event-timed");
        // Callers pass no expected type where they compare the type themselves or where this
        // function alone cannot know it, as for call arguments.
        if (!expected)
            return {};
        std::optional<PortType> actual = type_of(operand);
        // An operand whose type is unknown here passes; for a module parameter only its place is
        // checked.
        if (actual && !compatible(*actual, *expected))
            return mismatch(site, role, print_operand(operand), *actual, print_port_type(*expected));
        return {};
    }

    // Compares the declared type of a defined value with what its instruction produces. The id
    // indexes the table directly, which holds because check_shape has already accepted each
    // definition.
    Fault check_result(ValueId id, const PortType& expected, const Site& site, const Role& role) const
    {
        const PortType& actual = f_.values[id.index()].ty;
        if (!compatible(actual, expected))
            return mismatch(site, role, value_text(id), actual, print_port_type(expected));
        return {};
    }

    // A timing the instruction kind fixes, whatever the operand's type.
    Fault check_timing(const Operand& operand, Timing timing, const Site& site, const Role& role) const
    {
        // Looks at the timing alone; element and width are left to the caller.
        std::optional<PortType> actual = type_of(operand);
        if (actual && actual->timing() != timing)
            return mismatch(site, role, print_operand(operand), *actual,
                            timing == Timing::stream ? "stream timing" : "uniform timing");
        return {};
    }

    // For results and block parameters, which check_shape has found inside the table. It returns a
    // reference into the function, so callers can pass its address as an expected type; the
    // overload for operands returns a copy.
    const PortType& type_of(ValueId defined) const { return f_.values[defined.index()].ty; }

    Fault check_instruction(std::uint32_t b, std::size_t i, const Instruction& instruction) const
    {
        const Site site{Site::Kind::instruction, b, i};
        const auto operand = [&](const Operand& op, std::string_view role, const PortType* expected = nullptr)
        { return check_operand(op, b, i, site, Role{role}, expected); };
        // Runs the use checks first and the timing rule only if they pass, so an undefined value
        // is reported as such. The form fault ? next : fault used here and below hands on the
        // first fault.
        const auto timing = [&](const Operand& op, std::string_view role, Timing required)
        {
            Fault fault = operand(op, role);
            return fault ? check_timing(op, required, site, Role{role}) : fault;
        };
        static const PortType i32 = atom(PrimitiveType::i32, Timing::uniform);

        // The destination's declared type is what the source has to match, since a copy changes
        // neither shape nor timing.
        if (const Copy* copy = instruction.as<Copy>())
            return operand(copy->src, "source", &type_of(copy->dest));
        if (const Apply* apply = instruction.as<Apply>())
            return check_apply(*apply, b, i, site);
        if (const Call* call = instruction.as<Call>())
        {
            if (call->segment)
            {
                if (Fault fault = operand(call->segment->offset, "segment offset", &i32); !fault)
                    return fault;
                if (Fault fault = operand(call->segment->length, "segment length", &i32); !fault)
                    return fault;
                // An init must have the type of the result at the same index. The bound test keeps
                // a surplus init from indexing past the results; such an init is checked for
                // everything but that type.
                for (std::size_t k = 0; k < call->segment->output_inits.size(); ++k)
                    if (const std::optional<Operand>& init = call->segment->output_inits[k])
                        if (Fault fault = check_operand(*init, b, i, site, Role{"output init", k},
                                                        k < call->results.size() ? &type_of(call->results[k])
                                                                                 : nullptr);
                            !fault)
                            return fault;
            }
            // The callee's signature is the module's: the code generator checks the arguments against it.
            for (std::size_t k = 0; k < call->args.size(); ++k)
                if (Fault fault = check_operand(call->args[k], b, i, site, Role{"argument", k}); !fault)
                    return fault;
            return {};
        }
        if (const ToStream* to_stream = instruction.as<ToStream>())
        {
            const ops::AtomType* dest = type_of(to_stream->dest).as_atom();
            if (!dest || dest->timing != Timing::stream)
                return mismatch(site, Role{"destination"}, value_text(to_stream->dest),
                                type_of(to_stream->dest), "a stream atom");
            // The source must be the uniform form of the destination: for f32<2> stream it has to
            // be f32<2> uniform.
            const PortType source(ops::AtomType{dest->element, dest->width, Timing::uniform});
            return operand(to_stream->src, "source", &source);
        }
        if (const Splat* splat = instruction.as<Splat>())
        {
            if (Fault fault = operand(splat->src, "source"); !fault)
                return fault;
            std::optional<PortType> source = type_of(splat->src);
            // Points into the local optional, which has to stay alive while src is read.
            const ops::AtomType* src = source ? source->as_atom() : nullptr;
            if (!src)
                return {};
            if (src->width.value_or(1) != 1)
                return mismatch(site, Role{"source"}, print_operand(splat->src), *source, "one channel");
            // Element and timing come from the source and the width from the instruction: an f32
            // stream splatted to 2 channels gives f32<2> stream.
            return check_result(splat->dest, ops::AtomType{src->element, splat->channels, src->timing}, site,
                                Role{"destination"});
        }
        if (const ReduceFirst* first = instruction.as<ReduceFirst>())
        {
            // The source must be a stream; the fallback stands in for the result, so it must have
            // the destination's type.
            Fault fault = timing(first->source, "source", Timing::stream);
            return fault ? operand(first->fallback, "fallback", &type_of(first->dest)) : fault;
        }
        if (const ReduceLast* last = instruction.as<ReduceLast>())
        {
            Fault fault = timing(last->source, "source", Timing::stream);
            return fault ? operand(last->fallback, "fallback", &type_of(last->dest)) : fault;
        }
        if (const ReduceAt* at = instruction.as<ReduceAt>())
        {
            if (Fault fault = timing(at->source, "source", Timing::stream); !fault)
                return fault;
            // The index is one uniform i32, so a stream of indices is refused.
            if (Fault fault = operand(at->index, "index", &i32); !fault)
                return fault;
            return operand(at->fallback, "fallback", &type_of(at->dest));
        }
        if (const FindFirst* find = instruction.as<FindFirst>())
        {
            // One uniform comparand is matched against a stream source.
            Fault fault = timing(find->source, "source", Timing::stream);
            return fault ? timing(find->comparand, "comparand", Timing::uniform) : fault;
        }
        if (const Cast* cast = instruction.as<Cast>())
        {
            if (Fault fault = operand(cast->src, "source"); !fault)
                return fault;
            std::optional<PortType> source = type_of(cast->src);
            const ops::AtomType* src = source ? source->as_atom() : nullptr;
            if (!src)
                return {};
            // A cast sets element and width but keeps the timing, so casting an f32 stream to i32
            // must give an i32 stream.
            return check_result(cast->dest, ops::AtomType{cast->to.element, cast->to.width, src->timing},
                                site, Role{"destination"});
        }
        if (const EmitEvent* emit = instruction.as<EmitEvent>())
        {
            Fault fault = operand(emit->frame, "frame", &i32);
            // Without a payload the frame's result is returned as it is, so a missing payload is
            // no fault.
            return fault && emit->payload ? timing(*emit->payload, "payload", Timing::uniform) : fault;
        }
        if (const Load* load = instruction.as<Load>())
        {
            // Must precede memory_value_type, which is asked about this id on the next step.
            if (Fault fault = check_memory(load->memory, site); !fault)
                return fault;
            return check_result(load->dest, f_.memory_value_type(load->memory), site, Role{"destination"});
        }
        if (const Store* store = instruction.as<Store>())
        {
            if (Fault fault = check_memory(store->memory, site); !fault)
                return fault;
            // A local copy whose address is passed on; it lives until the operand check has
            // returned.
            const PortType memory = f_.memory_value_type(store->memory);
            return operand(store->value, "value", &memory);
        }
        return {}; // ResetState names a state the module's calls share; the code generator resolves it
    }

    // Checks an application against its operator's signature. Both counts are settled first,
    // because the loops ask the operator for a port at each index and must not go beyond its
    // ports.
    Fault check_apply(const Apply& apply, std::uint32_t b, std::size_t i, const Site& site) const
    {
        const ops::Operator& op = apply.op;
        if (apply.operands.size() != op.input_count())
            return fail(site, std::string(op.name()) + " takes " + std::to_string(op.input_count()) +
                                  " operands, given " + std::to_string(apply.operands.size()));
        if (apply.results.size() != op.output_count())
            return fail(site, std::string(op.name()) + " gives " + std::to_string(op.output_count()) +
                                  " results, given " + std::to_string(apply.results.size()));
        for (std::size_t k = 0; k < apply.operands.size(); ++k)
        {
            // Held in a local variable because check_operand takes the expected type by address.
            const PortType port = op.input_port(k).port;
            if (Fault fault = check_operand(apply.operands[k], b, i, site, Role{"operand", k}, &port); !fault)
                return fault;
        }
        for (std::size_t k = 0; k < apply.results.size(); ++k)
            if (Fault fault = check_result(apply.results[k], op.output_port(k), site, Role{"result", k});
                !fault)
                return fault;
        return {};
    }

    // Only the range is tested. Memories belong to the function and not to a block, so no
    // dominance question arises.
    Fault check_memory(MirMemoryId memory, const Site& site) const
    {
        if (memory.index() >= f_.memories.size())
            return fail(site, "memory " + std::to_string(memory.index()) + " is outside the " +
                                  std::to_string(f_.memories.size()) + " memories");
        return {};
    }

    Fault check_terminator(std::uint32_t b, const Block& block) const
    {
        const Site site{Site::Kind::terminator, b};
        // The terminator stands after the last instruction. With 3 instructions its position is 3,
        // and the result of instruction 2, also stored as 3, is available to it.
        const std::size_t position = block.instructions.size();
        if (const Return* ret = block.terminator.as<Return>())
        {
            // Compared before the loop, which uses one index for the returned values and the
            // declared outputs.
            if (ret->values.size() != f_.outputs.size())
                return fail(site, "returns " + std::to_string(ret->values.size()) +
                                      " values, the function has " + std::to_string(f_.outputs.size()) +
                                      " outputs");
            for (std::size_t k = 0; k < ret->values.size(); ++k)
                if (Fault fault =
                        check_operand(ret->values[k], b, position, site, Role{"output", k}, &f_.outputs[k]);
                    !fault)
                    return fault;
            return {};
        }
        for (const OutgoingEdge& edge : block.terminator.edges())
        {
            // Read without a test because check_shape has refused edges to slots that are not
            // live.
            const Block& target = *f_.blocks[edge.target.index()];
            // Has to hold before the loop below, which looks up the target's parameter for each
            // argument.
            if (edge.args.size() != target.params.size())
                return fail(site, "edge " + edge_text(edge.kind) + " passes " +
                                      std::to_string(edge.args.size()) + " arguments to " +
                                      block_text(edge.target) + ", which has " +
                                      std::to_string(target.params.size()) + " parameters");
            // Arguments are uses in the block the edge leaves, so they are checked at b's
            // terminator and not in the target. The expected type is that of the parameter they
            // fill.
            for (std::size_t k = 0; k < edge.args.size(); ++k)
                if (Fault fault = check_operand(edge.args[k], b, position, site,
                                                Role{"argument", k, &edge.kind}, &type_of(target.params[k]));
                    !fault)
                    return fault;
        }
        if (const Branch* branch = block.terminator.as<Branch>())
        {
            // A branch takes one path for the whole run of the block, so its condition must be a
            // uniform bool and not a stream.
            static const PortType condition = atom(PrimitiveType::bool_, Timing::uniform);
            return check_operand(branch->condition, b, position, site, Role{"condition"}, &condition);
        }
        if (const Switch* sw = block.terminator.as<Switch>())
        {
            static const PortType scrutinee = atom(PrimitiveType::i32, Timing::uniform);
            if (Fault fault = check_operand(sw->scrutinee, b, position, site, Role{"scrutinee"}, &scrutinee);
                !fault)
                return fault;
            // Patterns are compared with the i32 scrutinee, so each must be an i32 too.
            for (std::size_t k = 0; k < sw->arms.size(); ++k)
                if (sw->arms[k].pattern.element_type() != PrimitiveType::i32)
                    return fail(site, "arm " + std::to_string(k) + " has a pattern that is not i32");
        }
        return {};
    }

    // Checks instructions in order and the terminator last, so the first fault in a block is the
    // one reported.
    Fault check_block(BlockId id, const Block& block) const
    {
        const std::uint32_t b = id.index();
        for (std::size_t i = 0; i < block.instructions.size(); ++i)
            if (Fault fault = check_instruction(b, i, block.instructions[i]); !fault)
                return fault;
        return check_terminator(b, block);
    }

    const MirFunction& f_;
    // Indexed by value id and filled by check_shape; read-only after that.
    std::vector<Def> defs_;
    // Indexed by block slot, like the two tables below. It serves both to order blocks in
    // intersect and to tell reachable blocks from the rest.
    std::vector<std::uint32_t> rpo_number_;
    std::vector<std::uint32_t> enter_;
    std::vector<std::uint32_t> leave_;
};

} // namespace

base::Result<void, std::string> verify(const MirFunction& function)
{
    return Verifier(function).run();
}

// The answer is fixed when the code is built, so callers can use it to skip work that only matters
// when steps are verified.
bool verifying_steps() noexcept
{
#ifdef VESSIK_VERIFY_MIR
    return true;
#else
    return false;
#endif
}

void verify_step(const MirFunction& function, std::string_view step)
{
    // Returns before the function is walked, so builds without the macro do not pay for a full
    // verification after each step.
    if (!verifying_steps())
        return;
    // A fault here means the named step left the MIR malformed. It goes to fatal_stop with the
    // step's name in front and is not returned to the caller.
    if (Fault fault = verify(function); !fault)
        base::fatal_stop("after " + std::string(step) + ": " + fault.error());
}

} // namespace tarnel::mir
