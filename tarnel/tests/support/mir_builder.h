#pragma once
// Test-only shorthands for writing MIR functions by hand: types, operands, operators, instructions and a
// function written block by block. Shared by the MIR, optimiser, verifier and code generator tests. Test
// thread.

#include "tarnel/src/mir/function.h"
#include "tarnel/src/ops/operator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace tarnel_test::mir_support
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::FunctionId;
using tarnel::hir::StateKey;
using tarnel::mir::BlockId;
using tarnel::mir::Instruction;
using tarnel::mir::MirFunction;
using tarnel::mir::Operand;
using tarnel::mir::Terminator;
using tarnel::mir::ValueId;
using tarnel::ops::PortType;

inline tarnel::ops::AtomType atom(PrimitiveType element, Timing timing = Timing::uniform,
                                  tarnel::ops::Width width = std::nullopt)
{
    return tarnel::ops::AtomType{element, width, timing};
}

inline const tarnel::ops::AtomType unit_uniform = atom(PrimitiveType::unit);
inline const tarnel::ops::AtomType i32_uniform = atom(PrimitiveType::i32);
inline const tarnel::ops::AtomType i64_uniform = atom(PrimitiveType::i64);
inline const tarnel::ops::AtomType f32_uniform = atom(PrimitiveType::f32);
inline const tarnel::ops::AtomType f64_uniform = atom(PrimitiveType::f64);
inline const tarnel::ops::AtomType f32_stream = atom(PrimitiveType::f32, Timing::stream);
inline const tarnel::ops::AtomType bool_uniform = atom(PrimitiveType::bool_);

inline Operand val(ValueId id)
{
    return tarnel::mir::Value{id};
}

template <class T> Operand constant(std::initializer_list<T> elements, Timing timing = Timing::uniform)
{
    return tarnel::mir::Const{ElementVec::from_elements(elements), timing};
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
template <class P>
tarnel::ops::Operator element_wise(std::vector<tarnel::ops::AtomType> inputs, tarnel::ops::AtomType output)
{
    return tarnel::ops::Operator(P{tarnel::ops::ElementWiseSignature{std::move(inputs), output}});
}

// The same type on every input and the output.
template <class P> tarnel::ops::Operator element_wise(tarnel::ops::AtomType type, std::size_t inputs = 2)
{
    return element_wise<P>(std::vector<tarnel::ops::AtomType>(inputs, type), type);
}

inline Instruction apply(tarnel::ops::Operator op, std::vector<Operand> operands,
                         std::vector<ValueId> results, StateKey key = StateKey(0))
{
    return tarnel::mir::Apply{std::move(operands), std::move(results), std::move(op), key};
}

inline Instruction call(FunctionId callee, std::vector<Operand> args, std::vector<ValueId> results,
                        std::optional<StateKey> shared = std::nullopt)
{
    return tarnel::mir::Call{std::nullopt, std::move(args), std::move(results), {}, callee, shared};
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
    void define(BlockId id, std::vector<ValueId> params, std::vector<Instruction> instructions,
                Terminator terminator)
    {
        const auto defined =
            function_.define_block(id, tarnel::mir::Block{std::move(params), std::move(instructions),
                                                          std::nullopt, std::move(terminator)});
        EXPECT_TRUE(defined.ok());
    }
    // Stores the block as it is, for ids the MIR's own check would refuse.
    void define_unchecked(BlockId id, std::vector<Instruction> instructions, Terminator terminator)
    {
        function_.blocks[id.index()] =
            tarnel::mir::Block{{}, std::move(instructions), std::nullopt, std::move(terminator)};
    }
    MirFunction& function() { return function_; }
    MirFunction finish()
    {
        function_.finish();
        return std::move(function_);
    }

private:
    MirFunction function_;
};

} // namespace tarnel_test::mir_support
