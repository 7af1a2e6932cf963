#pragma once
// The timing walk: a clip timed in a context, each instance its core names timed in the context the instance
// gives it, and the result shared between uses that look the same to timing (equal signatures), each use
// keeping its own keys. One context per build; build thread. It reads of a clip neither its mixer nor, of a
// notes core, more than where its notes start and end: a build keeps the last timings across edits of those
// (same_timing_inputs), so a walk that comes to read them must be compared there too.

#include "corvane/src/build/leave_out_reason.h"
#include "corvane/src/build/timing/binding_ranges.h"
#include "corvane/src/build/timing/clip_timings.h"
#include "corvane/src/build/timing/context_needs.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build::timing
{

// One input of a timed clip, or its handed tempo, as far as the result can depend on it; numbers by the
// bit patterns of their bounds.
struct SignatureEntry
{
    struct Flag
    {
        Reach reach = Reach::sometimes;
        friend bool operator==(const Flag&, const Flag&) = default;
    };
    struct Constant
    {
        std::uint64_t value = 0;
        std::uint64_t min = 0;
        std::uint64_t max = 0;
        friend bool operator==(const Constant&, const Constant&) = default;
    };
    // Any other key, by its position among the signature's distinct keys.
    struct Shared
    {
        std::uint64_t index = 0;
        std::uint64_t min = 0;
        std::uint64_t max = 0;
        friend bool operator==(const Shared&, const Shared&) = default;
    };

    std::variant<Flag, Constant, Shared> value;

    friend bool operator==(const SignatureEntry&, const SignatureEntry&) = default;
};

struct TimingSignature
{
    document::ClipId clip;
    std::vector<SignatureEntry> entries;

    friend bool operator==(const TimingSignature&, const TimingSignature&) = default;
};

struct TimingSignatureHash
{
    std::size_t operator()(const TimingSignature& signature) const noexcept;
};

// A key of a clip timed afresh, by where it is kept: the memo's signature keys, its own keys, or a child's
// timing in the clip's record. The holder rewrites a key to its copy, so the key's serial as it was first met
// is kept here (read only for a Varying key). Far smaller than the key: a large timing pairs every key met
// below it.
struct KeptKey
{
    const ValueKey* at = nullptr;
    std::uint32_t serial = 0;

    ValueKey key() const;
};

// Hashes and compares as the key itself would.
struct KeptKeyHash
{
    std::size_t operator()(const KeptKey& kept) const noexcept
    {
        return ValueKeyHash::with_serial(*kept.at, kept.serial);
    }
};
struct KeptKeyEqual
{
    bool operator()(const KeptKey& a, const KeptKey& b) const noexcept
    {
        return ValueKey::eq_with_serials(*a.at, a.serial, *b.at, b.serial);
    }
};

// The pairs of a clip timed afresh, whose `to` is always its `from` or a copy of it with a serial of its own:
// only that serial is kept (unused for a key that is not Varying). The map is walked in its own order to list
// them, which depends on the keys' hashes alone, not on the values nor on where the keys are kept.
using CopySerials = std::unordered_map<KeptKey, std::uint32_t, KeptKeyHash, KeptKeyEqual>;

// A timing met before: the keys its signature was built from and the timing in those keys, its pairs kept as
// the clip's copies rather than listed, so that a use met again builds its list once, in its own keys. The
// copies point into `keys`, `own_keys` and the children's timings in the clip's record, which no one changes
// once the walk has made it.
struct TimingMemoEntry
{
    std::vector<ValueKey> keys;
    // The keys of the clip's own extent and clock as the clip met them.
    std::vector<ValueKey> own_keys;
    CopySerials copies;
    ExtentOrUnknown extent;
    std::uint32_t timing = 0;
};

// from -> to: how a key of one use becomes a key of another. Hashed, since a clip met again may have as many
// keys in its signature as it has inputs.
using PairList = std::unordered_map<ValueKey, ValueKey, ValueKeyHash>;

// The pair's `to` for k; otherwise k itself, or a copy with the next serial for a Varying key, and the pair
// is added.
ValueKey rekey(const ValueKey& key, PairList& pairs, std::uint32_t& serial);

struct TimingContext
{
    TimingContext(const document::Document& document, const LeftOutMap& left_out)
        : needs(document), document(document), left_out(left_out)
    {
    }

    // Only appended; a record's position is its timing index.
    std::vector<ClipTiming> records;
    ContextNeedsMemo needs;
    const document::Document& document;
    const LeftOutMap& left_out;
    std::unordered_map<TimingSignature, TimingMemoEntry, TimingSignatureHash> memo;
    // Every new Varying key draws from it.
    std::uint32_t serial = 0;
};

// The clip's timing in `context`: its extent in the context's keys, its record and how the record's keys
// stand for the context's.
InstanceTiming compute_timings(TimingContext& walk, const document::ClipId& clip_id,
                               const document::clip::Clip& clip, const InputContext& context);

// The index of the clip's record when it is timed as a root: the walk of compute_timings, for a caller that
// reads nothing else of the timing.
std::uint32_t time_root(TimingContext& walk, const document::ClipId& clip_id,
                        const document::clip::Clip& clip, const InputContext& context);

// The child of one instance of the clip, timed in the context the instance gives it: its inputs bound in the
// clip's context, its tempo bound over `handed`, the tempo the clip hands down.
base::Result<InstanceTiming, document::DocumentIssue>
time_instance(TimingContext& walk, const document::ClipId& clip_id, const document::clip::Clip& clip,
              const InputContext& context, const ResolvedOrIssue& handed,
              const document::InstanceId& instance);

} // namespace corvane::build::timing
