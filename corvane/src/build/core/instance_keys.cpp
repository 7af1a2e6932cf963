// Instance keys, call-site keys, voice paths and head lengths in f32 seconds.

#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/naming.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::build::core
{

using namespace nodes;

namespace
{

// Reads eight bytes with the first as the most significant, so 01 02 03 04 05 06 07 08 gives
// 0x0102030405060708. A UUID has 16 bytes, so `first` may be at most 8.
std::uint64_t big_endian(const InstanceId& instance, std::size_t first) noexcept
{
    std::uint64_t value = 0;
    for (std::size_t i = first; i < first + 8; ++i)
        value = value << 8 | instance.uuid.bytes()[i];
    return value;
}

} // namespace

// The XOR lets both halves of the id take part in the 64-bit value. The fold is not unique: an id
// whose two halves are equal gives 0.
std::uint64_t folded_instance_id(const InstanceId& instance) noexcept
{
    return big_endian(instance, 0) ^ big_endian(instance, 8);
}

std::uint64_t call_site_key(const InstanceId& instance) noexcept
{
    // An id read from a file may end in eight zero bytes; it takes the replacement a clip's key does.
    return state_key_of(instance).value;
}

// Gives an f32 that is not below `seconds`. For 0.7 the nearest f32 is about 0.69999999, so the
// next one up, about 0.70000005, is returned; for 0.1 the nearest already lies above and is kept.
// NaN and infinity pass through unchanged.
float seconds_to_f32(double seconds) noexcept
{
    const float nearest = static_cast<float>(seconds);
    // Rounding a head down would start the child late; one step up never does.
    if (!std::isnan(seconds) && nearest != std::numeric_limits<float>::infinity() &&
        static_cast<double>(nearest) < seconds)
        return std::nextafter(nearest, std::numeric_limits<float>::infinity());
    return nearest;
}

tarnel::hir::Origin instance_voice_path(const InstanceId& instance)
{
    return tarnel::hir::Origin{tarnel::hir::OriginItem{instance_origin_kind, instance.uuid.bytes(), 0}};
}

// The slot number keeps the paths of one instance's loop slots apart, since they share the
// instance's id bytes.
tarnel::hir::Origin loop_voice_path(const InstanceId& instance, std::uint32_t slot)
{
    return tarnel::hir::Origin{tarnel::hir::OriginItem{loop_slot_origin_kind, instance.uuid.bytes(), slot}};
}

// For callers that need only the key; the intermediate bindings are still written to `list`.
ExprId instance_key_nodes(HirBuilder& builder, std::vector<Stmt>& list, ExprId parent_key,
                          const InstanceId& instance, std::string_view prefix)
{
    return instance_key_parts(builder, list, parent_key, instance, prefix).key;
}

// The key is parent key * multiplier + folded id, worked out per frame in i64. The multiplication
// makes the nesting order count: were the multiplier 10, going from key 0 through ids 1 and 2
// would give 12, and through 2 and 1 would give 21.
InstanceKeyNodes instance_key_parts(HirBuilder& builder, std::vector<Stmt>& list, ExprId parent_key,
                                    const InstanceId& instance, std::string_view prefix,
                                    std::optional<ExprId> scaled)
{
    const std::string p(prefix);
    const Ty key_ty = i64_stream_ty();
    InstanceKeyNodes key;
    key.multiplier = builder.let_named(list, key_ty, p + "_ik_multiplier",
                                       builder.push_expr(tarnel::hir::ToStream{i64_literal(
                                           builder, static_cast<std::int64_t>(instance_key_multiplier))}));
    // A given `scaled` stands in for the product and must be this same parent key times the same
    // multiplier, as `scaled_parent_key` makes it; another value would give the child a different
    // key.
    key.scaled =
        builder.let_named(list, key_ty, p + "_ik_scaled",
                          scaled ? *scaled
                                 : element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i64, Timing::stream,
                                                                  {parent_key, key.multiplier}));
    // The cast keeps the 64 bits, so an id with its top bit set becomes a negative literal.
    key.id = builder.let_named(list, key_ty, p + "_ik_id",
                               builder.push_expr(tarnel::hir::ToStream{i64_literal(
                                   builder, static_cast<std::int64_t>(folded_instance_id(instance)))}));
    key.key = builder.let_named(
        list, key_ty, p + "_instance_key",
        element_wise<tarnel::ops::Add>(builder, PrimitiveType::i64, Timing::stream, {key.scaled, key.id}));
    return key;
}

// Works out the product that children of one parent have in common, so that it can be handed to
// `instance_key_parts` for each of them. It must be bound in a list whose names the children's
// statements can see.
ExprId scaled_parent_key(HirBuilder& builder, std::vector<Stmt>& list, ExprId parent_key)
{
    // `let_many` accepts a missing name, so a list of one variable is used here; the product
    // belongs to no single child and has no prefix to be named by.
    const auto unnamed = [&](ExprId value)
    {
        std::vector<std::pair<Ty, std::optional<std::string>>> var;
        var.emplace_back(i64_stream_ty(), std::nullopt);
        return builder.let_many(list, std::move(var), value).front();
    };
    const ExprId multiplier = unnamed(builder.push_expr(
        tarnel::hir::ToStream{i64_literal(builder, static_cast<std::int64_t>(instance_key_multiplier))}));
    return unnamed(element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i64, Timing::stream,
                                                  {parent_key, multiplier}));
}

} // namespace corvane::build::core
