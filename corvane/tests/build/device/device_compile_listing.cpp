/*
 * Renders the let statements of a builder's body as text, so that a test can compare a whole
 * compilation with a table of strings. Statements hold only indices, and body_listing resolves
 * them through the builder's variable and expression tables, leaving types, payload details and
 * operands to the helpers. A node of an unexpected form becomes a placeholder such as "complex" or
 * "not a let", so it shows up as a mismatch in the comparison.
 */
#include "corvane/tests/build/device/device_compile_listing.h"

#include "tarnel/src/ops/operator.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace corvane_test
{

namespace
{

using namespace tarnel;

// Stream timing gets no suffix, so a plain "f32x2" is a two-lane stream, while uniform and event
// values are marked.
std::string type_text(const hir::Ty& ty)
{
    const hir::Atom* atom = ty.atom();
    if (atom == nullptr)
        return "tuple";
    std::string text(data_type::text(atom->element));
    if (atom->width)
        text += "x" + std::to_string(*atom->width);
    if (ty.timing == data_type::Timing::uniform)
        text += "@uniform";
    else if (ty.timing == data_type::Timing::event)
        text += "@event";
    return text;
}

bool two_lanes(const ops::AtomType& port)
{
    return port.width == ops::Width(2);
}

// "2" for a payload whose audio or element-wise ports are two lanes wide.
std::string detail_text(const ops::Operator& op)
{
    if (const auto* merge = op.get_if<ops::Merge>())
        return merge->width ? std::to_string(*merge->width) : "";
    if (const auto* synth = op.get_if<ops::SubtractiveOperator>())
        return std::to_string(synth->voices);
    // A pan's output is two lanes wide even for a mono input, so its input port is the one that
    // tells the two payloads apart. The other operators reaching the end of this function are
    // judged by their output.
    if (op.kind() == ops::OperatorKind::pan)
        return two_lanes(*op.input_port(0).port.as_atom()) ? "2" : "";
    const ops::PortType out = op.output_port(0);
    return out.as_atom() != nullptr && two_lanes(*out.as_atom()) ? "2" : "";
}

} // namespace

std::string operand_text(const hir::HirBuilder& builder, hir::ExprId expr)
{
    const hir::Expr& e = builder.exprs().at(expr.index());
    if (const auto* var = std::get_if<hir::Var>(&e.kind))
        return builder.variables().at(var->var.index()).name.value_or("?");
    if (const auto* literal = std::get_if<hir::Literal>(&e.kind))
    {
        char text[32];
        // Nine significant digits are enough to tell any two floats apart: 69 prints as "69", but
        // 0.001f prints as "0.00100000005". Only the first lane is read, and the literal must hold
        // F32 elements.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(literal->value.elements<float>()[0]));
        return text;
    }
    return "complex";
}

std::vector<std::string> body_listing(hir::HirBuilder& builder)
{
    std::vector<std::string> lines;
    for (const hir::Stmt& stmt : builder.body_stmts())
    {
        const hir::Let* let = stmt.as<hir::Let>();
        if (let == nullptr)
        {
            lines.emplace_back("not a let");
            continue;
        }
        std::string names, types;
        // One let can bind several variables, as the compressor does with its audio and its gain
        // reduction. Names and types are joined in the same order, so the first type belongs to
        // the first name.
        for (hir::VarId var : let->vars)
        {
            const hir::Variable& variable = builder.variables().at(var.index());
            names += (names.empty() ? "" : ", ") + variable.name.value_or("?");
            types += (types.empty() ? "" : ", ") + type_text(variable.ty);
        }
        std::string line = names + ": " + types + " = ";
        const hir::Expr& value = builder.exprs().at(let->value.index());
        if (const auto* apply = std::get_if<hir::Apply>(&value.kind))
        {
            line += std::string(apply->op.name());
            const std::string detail = detail_text(apply->op);
            if (!detail.empty())
                line += "/" + detail;
            line += "(";
            for (std::size_t i = 0; i < apply->args.size(); ++i)
                line += (i == 0 ? "" : ", ") + operand_text(builder, apply->args[i]);
            line += ")";
            if (apply->state_key.value != 0)
                line += " #" + std::to_string(apply->state_key.value);
        }
        else
            line += "not an operator";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace corvane_test
