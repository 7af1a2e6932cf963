#pragma once
// Shared helpers of the lowering tests: short type names, operators and a one-call path from HIR functions to
// the printed MIR of one of them.

#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/print.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarnel::hir::lower::test
{

using P = PrimitiveType;

inline Ty scalar(P element, Timing timing = Timing::uniform)
{
    return Ty::scalar(element, timing);
}

inline Ty wide(P element, std::uint16_t width, Timing timing = Timing::uniform)
{
    return Ty::atom_type(Atom{element, width}, timing);
}

inline Ty pair(const Ty& a, const Ty& b, Timing timing = Timing::uniform)
{
    return Ty::tuple({a.shape, b.shape}, timing);
}

inline ops::AtomType port(P element, Timing timing = Timing::uniform)
{
    return ops::AtomType{element, std::nullopt, timing};
}

// An element-wise operator over `inputs` ports of one type.
template <class Op> ops::Operator element_wise(P element, Timing timing, std::size_t inputs = 2)
{
    return ops::Operator(Op{ops::ElementWiseSignature{
        std::vector<ops::AtomType>(inputs, port(element, timing)), port(element, timing)}});
}

inline ExprId literal_i32(HirBuilder& b, std::int32_t value)
{
    return b.push_expr(Literal{ElementVec::from_elements({value})});
}

inline ExprId literal_f32(HirBuilder& b, float value)
{
    return b.push_expr(Literal{ElementVec::from_elements({value})});
}

inline ExprId literal_bool(HirBuilder& b, bool value)
{
    return b.push_expr(Literal{ElementVec::from_elements({value})});
}

inline HirModule module_of(std::vector<std::pair<FunctionId, HirFunction>> functions)
{
    HirModule module;
    for (auto& [id, function] : functions)
    {
        module.declare_function(id);
        module.define_function(id, std::move(function));
    }
    return module;
}

// A golden dump written as a raw string that starts on the line after its opening quote.
inline std::string golden(std::string_view text)
{
    if (!text.empty() && text.front() == '\n')
        text.remove_prefix(1);
    return std::string(text);
}

// The printed MIR of function `shown` of the lowered module, or the error's debug form.
inline std::string lower_and_print(const HirModule& module, FunctionId shown = FunctionId(1))
{
    Lowered<mir::MirModule> lowered = lower_module(module);
    if (!lowered)
    {
        std::ostringstream out;
        out << lowered.error();
        return out.str();
    }
    return mir::print_function(*lowered->functions.at(shown));
}

inline std::string lower_and_print(HirFunction function)
{
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), std::move(function));
    return lower_and_print(module_of(std::move(functions)));
}

} // namespace tarnel::hir::lower::test
