// The whole-document validation as a recipe: the clip graph and its cycles, the checks in their order, the
// clips left unable to play by what they play, and the final order of the findings.

#include "corvane/src/document/dependency/cycle_groups.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/validation/checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>
#include <utility>

namespace corvane::document::validation
{

namespace
{

using ClipEntry = std::pair<const ClipId, clip::Clip>;

// Each clip's position in the walk by its id, in one table of the ids' own bytes: finding a played clip
// reads this table alone, where the document's map would first read the entries of other clips its chain
// passes, each far from the last.
class WalkPositions
{
public:
    static constexpr std::uint32_t absent = UINT32_MAX;
    using Key = std::array<std::uint64_t, 2>;

    static Key key_of(const ClipId& id) noexcept
    {
        Key key;
        std::memcpy(key.data(), id.uuid.bytes().data(), sizeof key);
        return key;
    }

    // The keys of the clips' ids in walk order.
    explicit WalkPositions(std::span<const Key> walk)
    {
        std::size_t size = 16;
        int bits = 4;
        while (size < walk.size() * 2)
        {
            size *= 2;
            ++bits;
        }
        slots_.resize(size);
        mask_ = size - 1;
        shift_ = 64 - bits;
        for (std::uint32_t at = 0; at < walk.size(); ++at)
        {
            const Key& key = walk[at];
            std::size_t slot = slot_of(key);
            while (slots_[slot].position != absent)
                slot = (slot + 1) & mask_;
            slots_[slot] = Slot{key, at};
        }
    }

    std::uint32_t find(const ClipId& id) const noexcept
    {
        const Key key = key_of(id);
        for (std::size_t slot = slot_of(key);; slot = (slot + 1) & mask_)
        {
            const Slot& held = slots_[slot];
            if (held.position == absent || (held.key[0] == key[0] && held.key[1] == key[1]))
                return held.position;
        }
    }

private:
    struct Slot
    {
        Key key{};
        std::uint32_t position = absent;
    };

    // Ids need not be random (a test's or an edit's may differ in one byte), so every byte takes part: the
    // slot is the product's top bits, which every bit of the key reaches (its low bits miss the high ones).
    std::size_t slot_of(const Key& key) const noexcept
    {
        const std::uint64_t mixed = (key[0] ^ std::rotl(key[1], 29)) * 0x9e3779b97f4a7c15ULL;
        return static_cast<std::size_t>(mixed >> shift_);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 60;
};

// Asks the memory for the lines that hold `size` bytes from `start`; changes nothing. Inlined where it is
// used: GCC counts a prefetch as having no effect and drops a call to a function made only of loads and
// prefetches.
[[gnu::always_inline]] inline void warm_bytes(const void* start, std::size_t size) noexcept
{
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    for (std::uintptr_t line = first & ~std::uintptr_t{63}; line < first + size; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// A clip's entry in the document's map, ahead of its use.
[[gnu::always_inline]] inline void warm_clip_object(const std::pair<const ClipId, clip::Clip>* entry) noexcept
{
    warm_bytes(entry, sizeof(*entry));
}

// Asks the memory for the lines of one of a clip's arrays of records, at most `most_lines` of them (a longer
// array is a run the processor streams in by itself once it is read). A clip's arrays lie apart, each
// reached through a pointer in the clip or in another of its arrays, so the checks would wait for each in
// turn.
template <class Records>
[[gnu::always_inline]] inline void warm_records(const Records& held, std::size_t most_lines) noexcept
{
    if (!held.empty())
        warm_bytes(&*held.begin(), std::min(held.size() * sizeof(*held.begin()), most_lines * 64));
}

constexpr std::size_t warmed_lines = 8;

// The arrays the checks read that the clip's entry points to; the entry must be at hand.
[[gnu::always_inline]] inline void warm_clip_arrays(const clip::Clip& clip) noexcept
{
    warm_records(clip.core_input_values, warmed_lines);
    warm_records(clip.instances, warmed_lines);
    warm_records(clip.inputs.order, warmed_lines);
    warm_records(clip.inputs.records, warmed_lines);
    warm_records(clip.modulators.modulators, warmed_lines);
    warm_records(clip.mixer.channels, warmed_lines);
    warm_records(clip.mixer.outputs, warmed_lines);
    warm_records(clip.mixer.channel_records, warmed_lines);
    warm_records(clip.connections.modulations, warmed_lines);
    warm_records(clip.connections.outputs, warmed_lines);
}

// The arrays those arrays point to: the steps of the first channels and the sources of the first
// modulations. The clip's arrays must be at hand. Bounded per clip, so that a clip of many channels or
// modulations is not read twice over here.
[[gnu::always_inline]] inline void warm_clip_parts(const clip::Clip& clip) noexcept
{
    constexpr std::size_t most = 16;
    std::size_t seen = 0;
    for (auto channel = clip.mixer.channel_records.begin();
         channel != clip.mixer.channel_records.end() && seen < most; ++channel, ++seen)
        warm_records(channel->second.steps, warmed_lines);
    seen = 0;
    for (auto modulation = clip.connections.modulations.begin();
         modulation != clip.connections.modulations.end() && seen < most; ++modulation, ++seen)
        warm_records(modulation->second.sources, 2);
}

// Which clips play which, by position: the players of each clip in one list, each clip's run of it found by
// its start. A clip played through several instances lists its player once per instance.
struct PlayGraph
{
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> players;

    std::span<const std::uint32_t> players_of(std::uint32_t clip) const noexcept
    {
        return std::span(players).subspan(starts[clip], starts[clip + 1] - starts[clip]);
    }
};

PlayGraph play_graph_of(std::size_t count, std::span<const std::pair<std::uint32_t, std::uint32_t>> plays)
{
    PlayGraph graph;
    graph.starts.assign(count + 1, 0);
    for (const auto& [played, player] : plays)
        ++graph.starts[played + 1];
    for (std::size_t i = 1; i <= count; ++i)
        graph.starts[i] += graph.starts[i - 1];
    graph.players.resize(plays.size());
    std::vector<std::uint32_t> next(graph.starts.begin(), graph.starts.end() - 1);
    for (const auto& [played, player] : plays)
        graph.players[next[played]++] = player;
    return graph;
}

// Every clip that plays an excluded clip, directly or through others, and is not excluded itself, with the
// excluded clips it plays in ascending order.
void report_unavailable(std::span<const ClipEntry* const> walk, const PlayGraph& graph, Findings& findings)
{
    if (findings.excluded().empty())
        return;
    const std::size_t count = walk.size();
    std::vector<std::vector<ClipId>> causes(count);
    // The excluded clip whose players were last reached from each clip.
    std::vector<std::uint32_t> reached_from(count, UINT32_MAX);
    std::vector<std::uint32_t> work;
    for (std::uint32_t excluded = 0; excluded < count; ++excluded)
    {
        if (!findings.is_excluded(walk[excluded]->first))
            continue;
        work.push_back(excluded);
        while (!work.empty())
        {
            const std::uint32_t clip = work.back();
            work.pop_back();
            if (reached_from[clip] == excluded)
                continue;
            reached_from[clip] = excluded;
            if (clip != excluded)
                causes[clip].push_back(walk[excluded]->first);
            for (const std::uint32_t player : graph.players_of(clip))
                if (reached_from[player] != excluded)
                    work.push_back(player);
        }
    }
    for (std::uint32_t player = 0; player < count; ++player)
    {
        std::vector<ClipId>& because = causes[player];
        if (because.empty() || findings.is_excluded(walk[player]->first))
            continue;
        std::sort(because.begin(), because.end());
        findings.add(Diagnostic::Unavailable{walk[player]->first, std::move(because)});
    }
}

} // namespace

} // namespace corvane::document::validation

namespace corvane::document
{

std::vector<Diagnostic> Document::validate(const asset_scans::AssetScans* scans) const
{
    using namespace validation;
    Findings findings;
    // Each clip goes through every check in their order while its records are at hand; findings that point
    // at one place concern one clip, so the sorted result is that of running each check over every clip in
    // turn. The warnings are listed after the clips' unavailability, as if judged after it.
    check_tree_placements(*this, findings);
    ClipRecords records;
    KindDescriptors kind_descriptors;
    // The clips are walked in the order their entries lie in memory rather than the map's hash order: a clip
    // read or built in one go has its records beside its entry, so the walk sweeps the document's memory
    // forward instead of jumping across it, and a clip built right after the clips it plays finds them
    // still at hand. The order among clips changes no result (see above).
    // The entries are gathered along the map's own chain, each link read only once the entry before it has
    // arrived; so every entry is first asked for bucket by bucket, whose starts are found independently and
    // whose loads overlap, and the chain then finds them at hand. (Walking the buckets' own chains instead
    // computes the bucket of every entry it passes, a division each, and reads the entry after each
    // bucket's last.)
    // Each entry's key is kept as it is gathered, while the entry is at hand: the table of walk positions is
    // built from the keys after the sort, where reading the entries again missed the cache for each in a
    // large document.
    struct Gathered
    {
        const ClipEntry* entry;
        WalkPositions::Key key;
    };
    std::vector<Gathered> gathered;
    gathered.reserve(clips.size());
    // Most buckets hold one entry or none, and libstdc++ finds a bucket's first entry through the entry
    // before it in the chain, so this pass reads nearly every entry. Only the speed rests on that layout:
    // the walk's clips are those of the map's own iteration, whatever its buckets.
    for (std::size_t bucket = 0; bucket < clips.bucket_count(); ++bucket)
        if (auto first = clips.begin(bucket); first != clips.end(bucket))
            __builtin_prefetch(&*first);
    for (const ClipEntry& entry : clips)
        gathered.push_back({&entry, WalkPositions::key_of(entry.first)});
    std::ranges::sort(gathered, std::less<>{}, &Gathered::entry);
    std::vector<const ClipEntry*> walk;
    std::vector<WalkPositions::Key> keys;
    walk.reserve(gathered.size());
    keys.reserve(gathered.size());
    for (const Gathered& held : gathered)
    {
        walk.push_back(held.entry);
        keys.push_back(held.key);
    }
    // The records ahead are asked for early so that their loads overlap the checks of this clip instead of
    // each stalling in turn: the entries five clips ahead, the arrays they point to three ahead, the objects
    // of the clips they play two ahead (looked up once, there), and the arrays the arrays point to one ahead;
    // each a step after what it reads.
    constexpr std::size_t object_lead = 5;
    constexpr std::size_t arrays_lead = 3;
    constexpr std::size_t played_lead = 2;
    constexpr std::size_t parts_lead = 1;
    // The clips each clip plays, in the walk's order: each clip's run found by its start, with their
    // positions in the walk (absent for a clip the document lacks).
    const WalkPositions positions(keys);
    std::vector<const clip::Clip*> played;
    std::vector<std::uint32_t> played_positions;
    std::vector<std::size_t> played_starts{0};
    played_starts.reserve(walk.size() + 1);
    auto look_up_played = [&](std::size_t at)
    {
        for (const auto& [instance_id, instance] : walk[at]->second.instances)
        {
            // The instance's values, which the kind check reads two clips on.
            if (!instance.input_values.empty())
                __builtin_prefetch(&*instance.input_values.begin());
            if (!instance.context_values.empty())
                __builtin_prefetch(&*instance.context_values.begin());
            const std::uint32_t position = positions.find(instance.clip);
            played_positions.push_back(position);
            if (position == WalkPositions::absent)
                played.push_back(nullptr);
            else
            {
                warm_clip_object(walk[position]);
                played.push_back(&walk[position]->second);
            }
        }
        played_starts.push_back(played.size());
    };
    auto played_by = [&](std::size_t at)
    { return std::span(played).subspan(played_starts[at], played_starts[at + 1] - played_starts[at]); };
    // Who plays whom, by the clips' positions in the walk: (played, player) for each instance of a clip the
    // document holds.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> plays;
    plays.reserve(clips.size() * 2);
    for (std::size_t i = 0; i < std::min(object_lead, walk.size()); ++i)
        warm_clip_object(walk[i]);
    for (std::size_t i = 0; i < std::min(arrays_lead, walk.size()); ++i)
        warm_clip_arrays(walk[i]->second);
    for (std::size_t i = 0; i < std::min(played_lead, walk.size()); ++i)
        look_up_played(i);
    for (std::size_t i = 0; i < std::min(parts_lead, walk.size()); ++i)
        warm_clip_parts(walk[i]->second);
    for (std::size_t at = 0; at < walk.size(); ++at)
    {
        const auto& [id, clip] = *walk[at];
        if (at + object_lead < walk.size())
            warm_clip_object(walk[at + object_lead]);
        if (at + arrays_lead < walk.size())
            warm_clip_arrays(walk[at + arrays_lead]->second);
        if (at + parts_lead < walk.size())
            warm_clip_parts(walk[at + parts_lead]->second);
        if (at + played_lead < walk.size())
            look_up_played(at + played_lead);
        records.load(*this, id, clip, played_by(at));
        for (std::size_t i = played_starts[at]; i < played_starts[at + 1]; ++i)
            if (played_positions[i] != WalkPositions::absent)
                plays.push_back({played_positions[i], static_cast<std::uint32_t>(at)});
        check_dangling_instances(records, findings);
        check_channel_types(records, findings);
        check_modulations(records, kind_descriptors, findings);
        check_stored_value_kinds(records, findings);
        check_channel_sources(records, findings);
        check_send_cycles(records, findings);
        check_channel_inputs(records, findings);
        check_missing_assets(records, findings);
        check_clip_ranges(records, findings);
        if (scans != nullptr)
            check_asset_files(records, *scans, findings);

        check_public_names(records, findings);
        check_public_outputs(records, findings);
        check_base_spans(records, findings);
        check_stored_value_spans(records, kind_descriptors, findings);
        check_missing_values(records, findings);
    }
    // One graph serves the cycle members, the cycle findings and the reach of the excluded clips. The checks
    // above read no exclusion, so the cycle members join the excluded clips only now.
    const PlayGraph graph = play_graph_of(walk.size(), plays);
    for (std::vector<std::uint32_t>& group :
         dependency::cycle_groups(walk.size(), [&](std::uint32_t clip) { return graph.players_of(clip); }))
    {
        std::vector<ClipId> members;
        members.reserve(group.size());
        for (const std::uint32_t member : group)
            members.push_back(walk[member]->first);
        std::sort(members.begin(), members.end());
        for (const ClipId& member : members)
            findings.exclude(member);
        findings.add(Diagnostic::DependencyCycle{std::move(members)});
    }
    report_unavailable(walk, graph, findings);
    return std::move(findings).take_sorted();
}

} // namespace corvane::document

namespace corvane::document::validation
{

std::vector<Diagnostic> Findings::take_sorted() &&
{
    list_.insert(list_.end(), std::make_move_iterator(warnings_.begin()),
                 std::make_move_iterator(warnings_.end()));
    std::stable_sort(list_.begin(), list_.end(),
                     [](const Diagnostic& a, const Diagnostic& b)
                     { return Diagnostic::location_order(a, b) < 0; });
    return std::move(list_);
}

} // namespace corvane::document::validation
