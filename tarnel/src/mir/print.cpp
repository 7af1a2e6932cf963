// The text dump of a MIR function. Build thread only.

#include "tarnel/src/mir/print.h"
#include "base/src/overloaded.h"

#include <iomanip>
#include <sstream>

namespace tarnel::mir
{
namespace
{

using base::Overloaded;

// Turns a MIR function, an operand or a port type into text by appending to one output stream.
// print_function writes the header and the memories, then hands each block slot to print_block,
// which goes on to the instructions and the terminator; these all end up in the same operand, type
// and list printers, so a value looks alike wherever it is named. The three public functions each
// own a string stream and return its contents. Nothing here checks the function, and the
// separators and spaces are part of the output that text comparisons see.
std::string_view timing_text(Timing timing)
{
    // Indexed by the numeric code of the timing, so the order of the texts must follow the codes:
    // 0 uniform, 1 stream, 2 event.
    constexpr std::string_view texts[] = {"uniform", "stream", "event"};
    return texts[data_type::code(timing)];
}

void print_width(std::ostream& out, PrimitiveType element, const ops::Width& width)
{
    out << data_type::text(element);
    // An absent width prints nothing while a width of one prints <1>, so the dump keeps apart two
    // forms that the verifier treats as equal.
    if (width)
        out << '<' << *width << '>';
}

void print_type(std::ostream& out, const PortType& type)
{
    if (const ops::AtomType* atom = type.as_atom())
    {
        print_width(out, atom->element, atom->width);
        out << ' ' << timing_text(atom->timing);
        return;
    }
    // What is not an atom is structured. Its fields carry no timing of their own, so the single
    // word event after the brace stands for the whole type.
    out << '{';
    const char* separator = "";
    for (const ops::FieldType& field : *type.as_structured())
    {
        out << separator;
        print_width(out, field.element, field.width);
        separator = ", ";
    }
    out << "} event";
}

void print_elements(std::ostream& out, const ElementVec& values)
{
    out << data_type::text(values.element_type()) << ' ';
    // Unit elements have no value worth listing, so only their number is given: three of them
    // print as the element name followed by x3.
    if (values.element_type() == PrimitiveType::unit)
    {
        out << 'x' << values.size();
        return;
    }
    out << '[';
    // The separator goes before each element but the first, so an empty list prints as [] and no
    // comma trails.
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i == 0 ? "" : ", ") << data_type::text(*values.scalar_at(i));
    out << ']';
}

void print(std::ostream& out, const Operand& operand)
{
    // The visitor has one lambda per operand kind and no catch-all, so a newly added kind fails to
    // compile here until it is given a text.
    std::visit(
        Overloaded{
            [&](const Const& c)
            {
                out << "const ";
                print_elements(out, c.values);
                out << ' ' << timing_text(c.timing);
            },
            [&](const Value& v) { out << '%' << v.id.value; },
            [&](const SegmentLength&) { out << "segment_length"; },
            [&](const SampleRate& s) { out << "sample_rate " << timing_text(s.timing); },
            [&](const Param& p) { out << "param " << p.id.value; },
            [&](const EmptyEvent& e)
            {
                out << "empty_event ";
                print_type(out, e.ty);
            },
        },
        operand.kind);
}

// The parentheses are written even for an empty list, which is why a jump without arguments still
// reads bb1().
void print_list(std::ostream& out, const std::vector<Operand>& operands)
{
    out << '(';
    for (std::size_t i = 0; i < operands.size(); ++i)
    {
        out << (i == 0 ? "" : ", ");
        print(out, operands[i]);
    }
    out << ')';
}

// Used where a value is defined: inputs, block parameters and results. Uses print only the %
// number, so name and type appear once per definition.
void print_definition(std::ostream& out, const MirFunction& function, ValueId id)
{
    const ValueInfo& info = function.value(id);
    out << '%' << id.value;
    if (const std::optional<std::string_view> name = function.value_name(id))
        out << " \"" << *name << '"';
    out << ": ";
    print_type(out, info.ty);
}

void print_origin(std::ostream& out, const Origin& origin)
{
    // An empty origin leaves no trace in the line, not even the leading space.
    if (origin.empty())
        return;
    out << " origin [";
    const char* separator = "";
    for (const OriginItem& item : origin)
    {
        out << separator << item.kind << ':';
        // The unary plus promotes the byte to int, since a uint8_t would be written as a
        // character. The width applies to one insertion only and has to be set again for each
        // byte; bytes 10 and 255 give 0aff.
        for (std::uint8_t byte : item.identifier)
            out << std::hex << std::setw(2) << std::setfill('0') << +byte;
        // Hex mode stays on the stream until it is changed, so without this reset the index and
        // each later number in the dump would come out in hexadecimal.
        out << std::dec << ':' << item.index;
        separator = ", ";
    }
    out << ']';
}

void print_results(std::ostream& out, const MirFunction& function, const std::vector<ValueId>& results)
{
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        out << (i == 0 ? "" : ", ");
        print_definition(out, function, results[i]);
    }
    // An instruction without results, such as a store, starts directly with its name and has no
    // equals sign.
    out << (results.empty() ? "" : " = ");
}

void print_call(std::ostream& out, const Call& call)
{
    out << "call fn" << call.callee.value;
    print_list(out, call.args);
    if (call.segment)
    {
        out << " segment(offset ";
        print(out, call.segment->offset);
        out << ", length ";
        print(out, call.segment->length);
        out << ", inits [";
        for (std::size_t i = 0; i < call.segment->output_inits.size(); ++i)
        {
            out << (i == 0 ? "" : ", ");
            // A missing init is written as none instead of being skipped, so the position in the
            // list still tells which output it belongs to.
            if (const std::optional<Operand>& init = call.segment->output_inits[i])
                print(out, *init);
            else
                out << "none";
        }
        out << "])";
    }
    if (call.shared_state)
        out << " shared_state " << call.shared_state->value;
    print_origin(out, call.origin);
}

void print_instruction(std::ostream& out, const MirFunction& function, const Instruction& instruction)
{
    out << "  ";
    // The results come from the instruction's own list of defined values, so the lambdas below
    // print only what follows the equals sign.
    print_results(out, function, instruction.defined_values());
    instruction.visit(Overloaded{
        [&](const Copy& i)
        {
            out << "copy ";
            print(out, i.src);
        },
        [&](const Apply& i)
        {
            out << "apply " << i.op.name();
            print_list(out, i.operands);
            // A state key of zero is left out, so only applications with a nonzero key show a
            // state.
            if (i.state_key.value != 0)
                out << " state " << i.state_key.value;
        },
        [&](const Call& i) { print_call(out, i); },
        [&](const ToStream& i)
        {
            out << "to_stream ";
            print(out, i.src);
        },
        [&](const Splat& i)
        {
            out << "splat ";
            print(out, i.src);
            out << " x" << i.channels;
        },
        [&](const ReduceFirst& i)
        {
            out << "reduce_first ";
            print(out, i.source);
            out << " fallback ";
            print(out, i.fallback);
        },
        [&](const ReduceLast& i)
        {
            out << "reduce_last ";
            print(out, i.source);
            out << " fallback ";
            print(out, i.fallback);
        },
        [&](const ReduceAt& i)
        {
            out << "reduce_at ";
            print(out, i.source);
            out << " index ";
            print(out, i.index);
            out << " fallback ";
            print(out, i.fallback);
        },
        [&](const FindFirst& i)
        {
            out << "find_first ";
            print(out, i.source);
            out << " comparand ";
            print(out, i.comparand);
        },
        [&](const Cast& i)
        {
            out << "cast ";
            print(out, i.src);
            out << " to ";
            print_width(out, i.to.element, i.to.width);
        },
        [&](const EmitEvent& i)
        {
            out << "emit_event ";
            print(out, i.frame);
            // The payload is optional; an event without one prints just its frame and origin.
            if (i.payload)
            {
                out << " payload ";
                print(out, *i.payload);
            }
            print_origin(out, i.origin);
        },
        [&](const Load& i) { out << "load mem" << i.memory.value; },
        [&](const Store& i)
        {
            out << "store ";
            print(out, i.value);
            out << " to mem" << i.memory.value;
        },
        [&](const ResetState& i) { out << "reset_state " << i.state.value; },
    });
    out << '\n';
}

void print_target(std::ostream& out, BlockId target, const std::vector<Operand>& args)
{
    out << "bb" << target.value;
    print_list(out, args);
}

void print_terminator(std::ostream& out, const Terminator& terminator)
{
    out << "  ";
    // Each edge prints its target and arguments through print_target, so an edge has the same form
    // in a jump, a branch and a switch.
    std::visit(
        Overloaded{
            [&](const Return& t)
            {
                out << "return ";
                print_list(out, t.values);
            },
            [&](const Jump& t)
            {
                out << "jump ";
                print_target(out, t.target, t.args);
            },
            [&](const Branch& t)
            {
                out << "branch ";
                print(out, t.condition);
                out << " then ";
                print_target(out, t.then_target, t.then_args);
                out << " else ";
                print_target(out, t.else_target, t.else_args);
            },
            [&](const Switch& t)
            {
                out << "switch ";
                print(out, t.scrutinee);
                out << " [";
                for (std::size_t i = 0; i < t.arms.size(); ++i)
                {
                    out << (i == 0 ? "" : ", ") << data_type::text(t.arms[i].pattern) << " -> ";
                    print_target(out, t.arms[i].target, t.arms[i].args);
                }
                out << "] default ";
                print_target(out, t.default_target, t.default_args);
            },
        },
        terminator.kind);
    out << '\n';
}

void print_block(std::ostream& out, const MirFunction& function, BlockId id, const Block& block)
{
    out << "bb" << id.value;
    if (block.name)
        out << " \"" << *block.name << '"';
    // Unlike operand lists, an empty parameter list is dropped with its parentheses, giving bb0:
    // and not bb0():.
    if (!block.params.empty())
    {
        out << '(';
        for (std::size_t i = 0; i < block.params.size(); ++i)
        {
            out << (i == 0 ? "" : ", ");
            print_definition(out, function, block.params[i]);
        }
        out << ')';
    }
    out << ":\n";
    for (const Instruction& instruction : block.instructions)
        print_instruction(out, function, instruction);
    print_terminator(out, block.terminator);
}

} // namespace

std::string print_operand(const Operand& operand)
{
    std::ostringstream out;
    print(out, operand);
    return out.str();
}

std::string print_port_type(const PortType& type)
{
    std::ostringstream out;
    print_type(out, type);
    return out.str();
}

std::string print_function(const MirFunction& function)
{
    std::ostringstream out;
    out << "function \"" << function.name << "\"(";
    for (std::size_t i = 0; i < function.inputs.size(); ++i)
    {
        out << (i == 0 ? "" : ", ");
        print_definition(out, function, function.inputs[i]);
    }
    // Outputs have types but no value ids, so only their types are listed; the values themselves
    // appear at the return.
    out << ") -> (";
    for (std::size_t i = 0; i < function.outputs.size(); ++i)
    {
        out << (i == 0 ? "" : ", ");
        print_type(out, function.outputs[i]);
    }
    out << ") entry bb" << function.entry.value << '\n';
    for (std::size_t i = 0; i < function.memories.size(); ++i)
    {
        const MirMemory& memory = function.memories[i];
        // Memories are numbered by their place in the table, the number that load and store lines
        // show after mem.
        out << "  memory mem" << i;
        if (memory.name)
            out << " \"" << *memory.name << '"';
        out << " = ";
        print_elements(out, memory.init);
        out << '\n';
    }
    for (std::size_t i = 0; i < function.blocks.size(); ++i)
    {
        const BlockId id(static_cast<BlockId::rep>(i));
        // The slot index is the block's id. Emptied slots are printed too, so a gap in the
        // numbering is visible and the targets named by edges can be found by number.
        if (const std::optional<Block>& block = function.blocks[i])
            print_block(out, function, id, *block);
        else
            out << "bb" << i << ": empty\n";
    }
    return out.str();
}

} // namespace tarnel::mir
