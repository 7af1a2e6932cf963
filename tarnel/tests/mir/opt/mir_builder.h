#pragma once
// Test-only shorthands for writing "before" MIR functions by hand (types, operands, operators, blocks) and
// for checking a pass against the printed "after" text. Test thread.

#include "tarnel/src/mir/function.h"
#include "tarnel/src/mir/opt/pass.h"
#include "tarnel/src/mir/print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel::mir::opt::test
{

inline ops::AtomType atom(PrimitiveType element, Timing timing = Timing::uniform, ops::Width width = std::nullopt)
{
    return ops::AtomType{element, width, timing};
}

inline const ops::AtomType i32_uniform = atom(PrimitiveType::i32);
inline const ops::AtomType i64_uniform = atom(PrimitiveType::i64);
inline const ops::AtomType f32_uniform = atom(PrimitiveType::f32);
inline const ops::AtomType f64_uniform = atom(PrimitiveType::f64);
inline const ops::AtomType f32_stream = atom(PrimitiveType::f32, Timing::stream);
inline const ops::AtomType bool_uniform = atom(PrimitiveType::bool_);

inline Operand val(ValueId id)
{
    return Value{id};
}

template <class T> Operand constant(std::initializer_list<T> elements, Timing timing = Timing::uniform)
{
    return Const{ElementVec::from_elements(elements), timing};
}

inline Operand i32(std::int32_t v, Timing timing = Timing::uniform)
{
    return constant({v}, timing);
}
inline Operand f32(float v, Timing timing = Timing::uniform)
{
    return constant({v}, timing);
}
inline Operand boolean(bool v)
{
    return constant({v});
}

// An element-wise operator of kind P, e.g. element_wise<ops::Add>({i32_uniform, i32_uniform}, i32_uniform).
template <class P> ops::Operator element_wise(std::vector<ops::AtomType> inputs, ops::AtomType output)
{
    return ops::Operator(P{ops::ElementWiseSignature{std::move(inputs), output}});
}

// The same type on every input and the output.
template <class P> ops::Operator uniform_op(ops::AtomType type, std::size_t inputs = 2)
{
    return element_wise<P>(std::vector<ops::AtomType>(inputs, type), type);
}

inline Instruction apply(ops::Operator op, std::vector<Operand> operands, std::vector<ValueId> results)
{
    return Apply{std::move(operands), std::move(results), std::move(op), StateKey(0)};
}

// Builds a function block by block; blocks are declared first so that any block can name any other.
class FunctionBuilder
{
public:
    explicit FunctionBuilder(std::vector<PortType> outputs) : function_("f", std::move(outputs)) {}

    ValueId input(PortType ty)
    {
        const ValueId id = function_.new_value(std::move(ty));
        function_.inputs.push_back(id);
        return id;
    }
    ValueId value(PortType ty) { return function_.new_value(std::move(ty)); }
    std::vector<BlockId> blocks(std::size_t count)
    {
        std::vector<BlockId> ids;
        for (std::size_t i = 0; i < count; ++i)
            ids.push_back(function_.declare_block());
        return ids;
    }
    void define(BlockId id, std::vector<ValueId> params, std::vector<Instruction> instructions, Terminator terminator)
    {
        const auto defined = function_.define_block(
            id, Block{std::move(params), std::move(instructions), std::nullopt, std::move(terminator)});
        EXPECT_TRUE(defined.ok());
    }
    MirFunction finish()
    {
        function_.finish();
        return std::move(function_);
    }
    MirFunction& function() { return function_; }

private:
    MirFunction function_;
};

// One before/after row of a pass table. An empty `after` means the pass must leave the text unchanged.
struct PassCase
{
    std::string name;
    std::function<MirFunction()> before;
    std::string after;
    std::uint64_t changes;
};

inline constexpr const char* unchanged = "";

inline void expect_rewrite(const Pass& pass, const PassCase& row)
{
    SCOPED_TRACE(row.name);
    MirFunction function = row.before();
    const std::string before = print_function(function);
    EXPECT_EQ(pass.run(function), row.changes);
    EXPECT_EQ(print_function(function), row.after.empty() ? before : row.after) << "before:\n" << before;
}

inline std::string case_name(const ::testing::TestParamInfo<PassCase>& info)
{
    return info.param.name;
}

} // namespace tarnel::mir::opt::test
