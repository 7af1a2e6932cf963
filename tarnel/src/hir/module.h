#pragma once
// The HIR: a module of functions, each with its variables, memories, expression arena and body of
// statements. Built by the document build through HirBuilder on the build's thread, then read by the type
// checker and the lowering. A function owns everything in it and never changes once defined; functions refer
// to each other by FunctionId.

#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/origin.h"
#include "tarnel/src/hir/param_table.h"
#include "tarnel/src/hir/ty.h"
#include "tarnel/src/ops/operator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnel::hir
{

using data_type::ElementVec;
using data_type::Scalar;

struct Stmt;

// A block's statements, run in order, and its result values. No values stands for one Unit value.
struct HirBlock
{
    std::vector<Stmt> stmts;
    std::vector<ExprId> values;
};

// The caller's frame range a call runs over, as expressions.
struct CallSegment
{
    std::vector<std::optional<ExprId>> output_inits; // one per callee output
    ExprId offset;                                   // first frame, I32 uniform
    ExprId length;                                   // number of frames, I32 uniform
};

struct SwitchArm
{
    HirBlock body;
    Scalar pattern; // an I32 value
};

// The twenty expression kinds, in kind order.
struct Var
{
    VarId var;
};
struct Literal
{
    ElementVec value; // one element per channel
};
struct SegmentLength
{
};
struct SampleRate
{
};
struct EmptyEvent
{
    Ty ty;
};
struct Param
{
    ParamId param;
};
struct Apply
{
    std::vector<ExprId> args;
    ops::Operator op;
    StateKey state_key;
};
struct Call
{
    std::vector<ExprId> args;
    std::optional<CallSegment> segment;
    BoxedOrigin origin;
    FunctionId callee;
    std::optional<StateKey> shared_state;
};
struct Tuple
{
    std::vector<ExprId> elements;
};
struct Project
{
    std::uint64_t index = 0;
    ExprId base;
};
struct ToStream
{
    ExprId value;
};
struct Splat
{
    ExprId value;
    std::uint16_t lanes = 0;
};
struct ReduceFirst
{
    ExprId source;
    ExprId fallback;
};
struct ReduceLast
{
    ExprId source;
    ExprId fallback;
};
struct ReduceAt
{
    ExprId source;
    ExprId index;
    ExprId fallback;
};
struct FindFirst
{
    ExprId source;
    ExprId comparand;
};
struct Cast
{
    Atom target;
    ExprId value;
};
struct Load
{
    MemoryId memory;
};
struct If
{
    HirBlock then_block;
    HirBlock else_block;
    ExprId condition;
};
struct Switch
{
    std::vector<SwitchArm> arms;
    HirBlock default_block;
    ExprId scrutinee;
};

struct Expr
{
    using Kind =
        std::variant<Var, Literal, SegmentLength, SampleRate, EmptyEvent, Param, Apply, Call, Tuple, Project,
                     ToStream, Splat, ReduceFirst, ReduceLast, ReduceAt, FindFirst, Cast, Load, If, Switch>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> Expr(K&& kind) : kind(std::forward<K>(kind)) {}

    // The kind's struct, or null when the expression is of another kind.
    template <class K> const K* as() const noexcept { return std::get_if<K>(&kind); }

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Expr(const Expr&);
    Expr(Expr&&) noexcept;
    Expr& operator=(const Expr&);
    Expr& operator=(Expr&&) noexcept;
    ~Expr();

    Kind kind;
};

// The seven statement kinds, in kind order.
struct Let
{
    ExprId value;
    std::vector<VarId> vars; // one per result of the value
};
struct Eval
{
    ExprId expr;
};
struct Store
{
    MemoryId memory;
    ExprId value;
};
struct EmitEvent
{
    ExprId offset; // I32 frame offset
    std::optional<ExprId> payload;
    BoxedOrigin origin;
};
struct ResetState
{
    StateKey key;
};
struct Assign
{
    VarId var;
    ExprId value;
};
struct While
{
    ExprId condition;
    HirBlock body; // yields no values
};

struct Stmt
{
    using Kind = std::variant<Let, Eval, Store, EmitEvent, ResetState, Assign, While>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> Stmt(K&& kind) : kind(std::forward<K>(kind)) {}

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Stmt(const Stmt&);
    Stmt(Stmt&&) noexcept;
    Stmt& operator=(const Stmt&);
    Stmt& operator=(Stmt&&) noexcept;
    ~Stmt();

    template <class K> const K* as() const noexcept { return std::get_if<K>(&kind); }

    Kind kind;
};

struct Variable
{
    std::optional<std::string> name;
    Ty ty;
    std::optional<Annotation> annotation;
    bool is_mutable = false; // only a mutable variable may be assigned
};

struct Memory
{
    std::vector<ElementVec> init; // one vector per leaf of ty, in leaf order
    std::string name;
    Ty ty; // must be uniform
};

struct HirFunction
{
    std::string name;
    std::vector<Variable> variables; // indexed by VarId
    std::vector<VarId> params;
    std::vector<Ty> outputs;
    std::vector<Memory> memories; // indexed by MemoryId
    std::vector<Expr> exprs;      // indexed by ExprId
    HirBlock body;
};

// The functions of a program and its parameters with their defaults. Function slots are declared before
// any function is compiled, so that calls may name functions defined later.
class HirModule
{
public:
    // Declaring an already declared, undefined slot does nothing; declaring a defined one stops.
    void declare_function(FunctionId id);
    // The slot must be declared and not yet defined; anything else stops.
    void define_function(FunctionId id, HirFunction function);
    // The same with a function that other modules may hold as well: a function never changes once defined,
    // so a build that keeps a function from an earlier module shares it instead of copying it.
    void define_function(FunctionId id, std::shared_ptr<const HirFunction> function);

    bool is_declared(FunctionId id) const { return functions_.contains(id); }
    // The function in a defined slot; null for an undeclared or undefined one.
    const HirFunction* function(FunctionId id) const;
    bool all_defined() const;

    // Slots keyed by id; an undefined slot holds null. Iteration order carries no meaning.
    const std::map<FunctionId, std::shared_ptr<const HirFunction>>& functions() const noexcept
    {
        return functions_;
    }

    // Parameter defaults; a parameter's type is its default's element type, read as a uniform scalar.
    ParamTable parameters;

private:
    std::map<FunctionId, std::shared_ptr<const HirFunction>> functions_;
};

} // namespace tarnel::hir
