#pragma once
// The sequence core: child instances that play one after another. Plain record.

#include "corvane/src/document/uuid_id.h"

#include <vector>

namespace corvane::build
{
struct CompiledCore;
struct CoreCompileContext;
struct SharedCompileState;
} // namespace corvane::build
namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::document::clip::core::sequence
{

struct SequenceCore
{
    // In stage order.
    std::vector<InstanceId> stages;

    // The stages that play something, one after another: each next stage started in the block its head
    // begins, its body distance the previous stage's tail; outputs fed twice are summed or merged. Every
    // stage has its instance record and tempo in the context.
    build::CompiledCore compile(tarnel::hir::HirBuilder& builder, build::CoreCompileContext context,
                                build::SharedCompileState& shared) const;

    friend bool operator==(const SequenceCore&, const SequenceCore&) = default;
};

} // namespace corvane::document::clip::core::sequence
