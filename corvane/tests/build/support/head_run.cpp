// The head-function tests' wrapper and fake children.

#include "corvane/tests/build/support/head_run.h"

#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/ops/operator.h"

#include <utility>

namespace corvane_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::Ty;

namespace
{

Ty stream(PrimitiveType element)
{
    return Ty::scalar(element, Timing::stream);
}

tarnel::ops::AtomType port(PrimitiveType element)
{
    return tarnel::ops::AtomType{element, std::nullopt, Timing::stream};
}

// Binds the cast to a named variable in the body and returns that variable, so the result can
// serve directly as a function's output or as an operand.
ExprId as_f32(tarnel::hir::HirBuilder& builder, ExprId value)
{
    return builder.let_named_in_body(
        stream(PrimitiveType::f32),
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}, value}),
        "as_f32");
}

// Gives the stream element type for a clip input: Bool becomes bool_, Integer becomes i32, and
// whatever other kind the settings hold becomes f32.
PrimitiveType input_element(const corvane::document::clip::inputs::InputSettings& settings)
{
    using Settings = corvane::document::clip::inputs::InputSettings;
    if (std::holds_alternative<Settings::Bool>(settings.value))
        return PrimitiveType::bool_;
    if (std::holds_alternative<Settings::Integer>(settings.value))
        return PrimitiveType::i32;
    return PrimitiveType::f32;
}

} // namespace

// Consumes the state's finished head function: its body is moved into the module and the pointer
// is cleared. A second call on the same state fails the check below unless another head function
// has been finished in between.
tarnel::hir::HirModule head_module(corvane::build::HeadDurationState& state,
                                   const corvane::build::HeadDuration& head)
{
    tarnel::hir::HirBuilder builder("wrapper", {stream(PrimitiveType::f32),
                                                Ty::scalar(PrimitiveType::i32, Timing::uniform),
                                                stream(PrimitiveType::f32)});
    // Wrapper parameters are added in the order in which run_function passes its streams: body
    // distance, trigger key, instance key, tempo, then the inputs. Changing the order here would
    // feed the wrong values.
    const ExprId body = builder.add_param(stream(PrimitiveType::f32), "body_dist");
    // The argument list opens with the negated body distance, so a frame with body distance 3
    // calls the head with pos -3, and one 2 past the body start (distance -2) with pos 2.
    std::vector<ExprId> args{
        builder.let_named_in_body(stream(PrimitiveType::f32),
                                  builder.push_expr(tarnel::hir::Apply{
                                      {body},
                                      tarnel::ops::Operator(tarnel::ops::Negate{port(PrimitiveType::f32)}),
                                      tarnel::hir::StateKey(0)}),
                                  "pos")};
    args.push_back(builder.add_param(stream(PrimitiveType::i64), "trigger_key"));
    args.push_back(builder.add_param(stream(PrimitiveType::i64), "instance_key"));
    args.push_back(builder.add_param(stream(PrimitiveType::f32), "tempo"));
    const std::vector<std::uint64_t>* inputs = head.function_inputs();
    base::check(inputs != nullptr && head.function().has_value(), "the head has a function");
    // Each entry is a position in the clip's input order, not an id. A list of {2, 0} adds two
    // wrapper parameters, the first typed by the clip's third input and the second by its first,
    // and passes them in that order.
    for (std::uint64_t position : *inputs)
    {
        const auto& id = state.clip.inputs.order.at(position);
        args.push_back(
            builder.add_param(stream(input_element(state.clip.inputs.records.at(id).settings)), "input"));
    }
    const ExprId call = builder.push_expr(
        tarnel::hir::Call{std::move(args), std::nullopt, {}, *head.function(), std::nullopt});
    const ExprId seconds = builder.let_named_in_body(stream(PrimitiveType::f32), call, "seconds");
    // Tail and stage are constant zeros that only fill the first two result slots of a clip
    // function, which leaves the seconds as the third.
    const ExprId tail =
        builder.push_expr(tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({0.0f})});
    const ExprId stage = builder.push_expr(
        tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({std::int32_t{0}})});
    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(1));
    // The results must stand in the order of the types given to the builder: f32 stream, uniform
    // i32, f32 stream.
    module.define_function(tarnel::hir::FunctionId(1), std::move(builder).finish({tail, stage, seconds}));
    base::check(state.pending_function != nullptr, "the state holds a finished head function");
    // The wrapper refers to the head by id alone, so the head can be added after it, but it must
    // carry the same id as the call.
    module.declare_function(*head.function());
    module.define_function(*head.function(), std::move(*state.pending_function));
    state.pending_function.reset();
    return module;
}

// Every parameter is declared whichever one is reported, so the signature depends only on `inputs`
// and fits the caller's argument list. `expected_key` matters only for the two key reports,
// `input` only for the input report.
void add_fake_child_head(tarnel::hir::HirModule& module, tarnel::hir::FunctionId id,
                         const std::vector<PrimitiveType>& inputs, ChildReport report,
                         std::int64_t expected_key, std::size_t input)
{
    tarnel::hir::HirBuilder builder("child_head", {stream(PrimitiveType::f32)});
    const ExprId pos = builder.add_param(stream(PrimitiveType::f32), "pos");
    const ExprId trigger = builder.add_param(stream(PrimitiveType::i64), "trigger_key");
    const ExprId instance = builder.add_param(stream(PrimitiveType::i64), "instance_key");
    const ExprId tempo = builder.add_param(stream(PrimitiveType::f32), "tempo");
    std::vector<ExprId> values;
    for (PrimitiveType element : inputs)
        values.push_back(builder.add_param(stream(element), "input"));
    // Subtracts while both values are still i64 and casts afterwards. f32 cannot tell 16777217
    // from 16777216, so casting the keys first could hide a wrong key; subtracting first gives 1.
    const auto key_difference = [&](ExprId key)
    {
        // The subtraction is typed for two i64 streams, so the literal has to be turned into a
        // stream first.
        const ExprId expected = builder.let_named_in_body(
            stream(PrimitiveType::i64),
            builder.push_expr(tarnel::hir::ToStream{builder.push_expr(
                tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({expected_key})})}),
            "expected_key");
        const ExprId difference = builder.let_named_in_body(
            stream(PrimitiveType::i64),
            builder.push_expr(tarnel::hir::Apply{
                {key, expected},
                tarnel::ops::Operator(tarnel::ops::Sub{tarnel::ops::ElementWiseSignature{
                    {port(PrimitiveType::i64), port(PrimitiveType::i64)}, port(PrimitiveType::i64)}}),
                tarnel::hir::StateKey(0)}),
            "key_difference");
        return as_f32(builder, difference);
    };
    ExprId result;
    switch (report)
    {
    case ChildReport::pos:
        result = pos;
        break;
    case ChildReport::trigger_key:
        result = key_difference(trigger);
        break;
    case ChildReport::instance_key:
        result = key_difference(instance);
        break;
    case ChildReport::tempo:
        result = tempo;
        break;
    case ChildReport::input:
        // An f32 input is returned as it is, other types go through a cast. `input` has to be less
        // than the number of elements in `inputs`.
        result =
            inputs.at(input) == PrimitiveType::f32 ? values.at(input) : as_f32(builder, values.at(input));
        break;
    }
    module.declare_function(id);
    module.define_function(id, std::move(builder).finish({result}));
}

} // namespace corvane_test
