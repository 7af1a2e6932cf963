/*
 * Builds a stored document full of random but repeatable content from a single seed. One `Random`
 * is passed by reference through all the builders, from the document down to clips, their cores,
 * mixers and connections, and each draw moves it on. Adding, removing or moving a draw therefore
 * changes everything generated after it. Values are picked to strain storage: odd characters,
 * extreme numbers, absent optional fields. Ids that refer to something are mostly drawn on their
 * own, so a document need not be consistent, and may refer to clips or channels it doesn't hold.
 */
#include "corvane/tests/document/storage/generated_document.h"

#include "corvane/tests/document/storage/stored_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>

namespace corvane_test
{

namespace
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;

// Uses the raw output of the engine, which the C++ standard fixes for a given seed. The standard's
// distributions would not do here, as their results differ between libraries.
class Random
{
public:
    explicit Random(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t bits() { return rng_(); }
    // Gives 0 to n - 1. `n` must not be zero, since the remainder would then be undefined.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    bool coin() { return rng_() % 2 == 0; }
    template <class Id> Id id()
    {
        // Only two bytes vary, so there are 65536 ids of a type and repeats can happen. A repeat
        // used as a map key replaces the earlier entry, so maps may end up smaller than the count
        // drawn for them.
        return stored_id<Id>(static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)));
    }
    float decimal()
    {
        for (;;)
        {
            // Takes 32 random bits as a float, so tiny, huge and negative values and negative zero
            // all come up, not just a handy range. Infinities and NaN are drawn again; NaN would
            // also never compare equal to itself after a round trip.
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(rng_()));
            if (std::isfinite(value))
                return value;
        }
    }
    std::string text()
    {
        // Pieces that a JSON writer has to escape or pass through whole: a quote, a backslash,
        // control characters, and UTF-8 sequences of two, three and four bytes. They are joined
        // whole, so the text is always valid UTF-8.
        static const char* pieces[] = {"a",   "Z",    " ", "\"",       "\\",           "\n",
                                       "\t",  "\x01", "/", "\xc3\xa9", "\xe6\x9b\xb2", "\xf0\x9f\x98\x80",
                                       "\x7f"};
        std::string out;
        // Zero to seven pieces, so empty text comes up too.
        for (std::size_t n = below(8); n > 0; --n)
            out += pieces[below(std::size(pieces))];
        return out;
    }
    // An absent text and a present but empty one are different results, and both occur.
    std::optional<std::string> maybe_text() { return coin() ? std::optional(text()) : std::nullopt; }
    template <class Id> Id name_id()
    {
        // Some names are the start of others, such as b, bp and bpm, and the capital Z sorts
        // before small letters by byte value. Keys like these show up a difference in sort order.
        static const char* names[] = {"bpm", "b", "bp", "sel", "selection", "Z", "out", "cutoff_hz", "x"};
        return Id::checked(names[below(std::size(names))]);
    }

private:
    std::mt19937_64 rng_;
};

InputValueV8 input_value(Random& r)
{
    switch (r.below(3))
    {
    case 0:
        return r.coin();
    case 1:
        // Keeps the low 32 bits, so the whole signed range occurs, negative numbers included.
        return static_cast<std::int32_t>(r.bits());
    default:
        return r.decimal();
    }
}

// An instance's (a flat map) or the document's (an ordered map).
template <class Map> Map context_values(Random& r)
{
    // The caller has to name the map type, as it can't be deduced from the arguments. The value
    // may be of any kind, including kinds that tempo doesn't take, so the result suits storage but
    // not a check of context values.
    Map values;
    if (r.coin())
        values[ContextKindV11::tempo] = input_value(r);
    return values;
}

DeviceV14 device(Random& r)
{
    // The arguments in a braced list are evaluated from left to right, so the draws go to the
    // fields in order. With parentheses that order would be left to the compiler.
    const auto f = [&] { return r.decimal(); };
    // The bound has to match the cases: 0 to 10 and the default make 12. A new device needs its
    // own case and a higher bound, or it is never generated.
    switch (r.below(12))
    {
    case 0:
        return GainDevice{f()};
    case 1:
        return CompressorDevice{f(), f(), f(), f(), f(), f()};
    case 2:
        // The cast takes 0 to 3, so a mode with a higher number would not be drawn until the bound
        // is raised.
        return FilterDevice{static_cast<FilterModeV5>(r.below(4)), f(), f()};
    case 3:
        return DelayDevice{f(), f(), f()};
    case 4:
        return ChorusDevice{f(), f(), f(), f()};
    case 5:
        return FlangerDevice{f(), f(), f(), f(), f()};
    case 6:
        return PanDevice{f()};
    case 7:
        return TremoloDevice{f(), f()};
    case 8:
        return DistortionDevice{static_cast<DistortionTypeV9>(r.below(6)), f(), f(), f(), f()};
    case 9:
        return BitcrusherDevice{f(), f(), f()};
    case 10:
        return ToStereoDevice{};
    default:
        return SubtractiveDevice{f(), f(),
                                 f(), f(),
                                 f(), static_cast<OscKindV8>(r.below(5)),
                                 f(), static_cast<FilterModeV5>(r.below(4)),
                                 f(), f(),
                                 f(), f(),
                                 f(), f(),
                                 f()};
    }
}

AnyClipCoreV12 core(Random& r)
{
    // Drawn before the switch, so it uses up draws even for cores that hold no such list.
    std::vector<InstanceId> instances(r.below(3));
    for (auto& id : instances)
        id = r.id<InstanceId>();
    switch (r.below(7))
    {
    case 0:
    {
        // Frames within the signed range a stored range may hold.
        std::uint64_t bounds[4] = {r.bits() >> 1, r.bits() >> 1, r.bits() >> 1, r.bits() >> 1};
        // Sorting makes the four bounds rise from first to last, so neither pair of them runs
        // backwards.
        std::sort(std::begin(bounds), std::end(bounds));
        return AudioCoreV12{r.id<wobrix::core::AssetId>(),
                            {bounds[0], bounds[1], bounds[2], bounds[3]},
                            r.coin() ? LoadModeV3(InMemoryLoadV3{})
                                     : LoadModeV3(StreamLoadV3{static_cast<std::uint32_t>(r.bits())})};
    }
    case 1:
        return StackCoreV12{instances};
    case 2:
        return SequenceCoreV12{instances};
    case 3:
        return ChoiceCoreV12{instances, r.coin() ? ChoiceModeV8(SelectionChoiceV8{})
                                                 : ChoiceModeV8(RandomChoiceV8{r.bits()})};
    case 4:
        // The instance may be absent, so a loop around nothing is covered as well.
        return LoopCoreV12{r.coin() ? std::optional(r.id<InstanceId>()) : std::nullopt,
                           r.coin() ? LoopModeV12::forever : LoopModeV12::count};
    case 5:
    {
        NotesV10 notes;
        // Both whole numbers may be negative here, as the cast keeps all 64 bits. The body length
        // below loses its lowest bit to the shift, which clears the sign and keeps it at zero or
        // more.
        for (std::size_t n = r.below(4); n > 0; --n)
            notes.notes[r.id<NoteId>()] =
                NoteV5{static_cast<std::int64_t>(r.bits()), static_cast<std::int64_t>(r.bits()), r.decimal(),
                       r.decimal()};
        notes.body_length = static_cast<std::int64_t>(r.bits() >> 1);
        return notes;
    }
    default:
    {
        TimelineV10 timeline;
        for (std::size_t n = r.below(3); n > 0; --n)
        {
            // The id comes from the counter and not from a draw, so lanes in one timeline can't
            // share an id. The count runs down, so with two lanes the one numbered 2 comes first
            // and list order differs from id order.
            LaneV10 lane{stored_id<LaneId>(0xe0, static_cast<std::uint8_t>(n)), r.maybe_text(), {}};
            // Keyed by lane and item number: lane 2 holds (2, 2) and (2, 1) and lane 1 holds (1,
            // 1), so no instance is in two lanes.
            for (std::size_t k = r.below(3); k > 0; --k)
                lane.items[stored_id<InstanceId>(static_cast<std::uint8_t>(n),
                                                 static_cast<std::uint8_t>(k))] =
                    static_cast<std::int64_t>(r.bits());
            timeline.lanes.push_back(lane);
        }
        timeline.body_length = static_cast<std::int64_t>(r.bits() >> 1);
        return timeline;
    }
    }
}

ModulationSourceKindV11 source(Random& r)
{
    switch (r.below(3))
    {
    case 0:
        return r.id<ClipInputId>();
    case 1:
        return r.id<ModulatorId>();
    default:
        return ContextKindV11::tempo;
    }
}

// Picks one of the five sorts of modulation target. The ids inside are drawn freely and need not
// exist in the clip.
InputPathV11 path(Random& r)
{
    switch (r.below(5))
    {
    case 0:
        return r.name_id<CoreInputId>();
    case 1:
        return InstanceInputPathV11{r.id<InstanceId>(), r.id<ClipInputId>()};
    case 2:
        return InstanceContextPathV11{r.id<InstanceId>(), ContextKindV11::tempo};
    case 3:
        return DeviceParamPathV5{r.id<ChannelId>(), r.id<StepId>(), r.name_id<DeviceParamId>()};
    default:
        return ModulatorParamPathV11{r.id<ModulatorId>(), r.name_id<ModulatorParamId>()};
    }
}

ClipV14 clip(Random& r)
{
    ClipV14 clip;
    clip.name = r.maybe_text();
    clip.description = r.text();
    clip.color = static_cast<std::uint8_t>(r.bits());
    clip.is_public = r.coin();
    clip.core = core(r);
    for (std::size_t n = r.below(4); n > 0; --n)
        clip.core_input_values[r.name_id<CoreInputId>()] = input_value(r);
    for (std::size_t n = r.below(3); n > 0; --n)
    {
        // `decltype` picks the map type this field uses, which differs from the one in the
        // document's metadata.
        InstanceV11 instance{r.id<ClipId>(), {}, context_values<decltype(InstanceV11::context_values)>(r)};
        for (std::size_t k = r.below(3); k > 0; --k)
            instance.input_values[r.id<ClipInputId>()] = input_value(r);
        clip.instances[r.id<InstanceId>()] = instance;
    }
    for (std::uint8_t n = static_cast<std::uint8_t>(r.below(4)); n > 0; --n)
    {
        // Starts as a bool input and may be replaced: half the inputs end up as integers, a
        // quarter as numbers and a quarter as bools.
        InputKindV8 kind = BoolInputV8{r.coin()};
        // 33554433 is twice 16777216 plus one, so after the subtraction both ends, -16777216 and
        // 16777216, can be drawn.
        if (r.coin())
            kind = IntegerInputV8{r.coin(), static_cast<std::int32_t>(r.below(33554433)) - 16777216, -7,
                                  16777216};
        else if (r.coin())
            kind = NumberInputV1{r.coin(), r.decimal(), -1e30f, 1e30f};
        clip.inputs.push_back(InputV14{stored_id<ClipInputId>(0x11, n), r.maybe_text(), r.text(), kind});
    }
    for (std::uint8_t n = static_cast<std::uint8_t>(r.below(3)); n > 0; --n)
    {
        ModulatorContentV8 content = LfoModulatorV1{r.decimal(), r.coin()};
        if (r.coin())
            content = RandomModulatorV5{r.coin(), r.bits()};
        clip.modulators.push_back(ModulatorV8{stored_id<ModulatorId>(0x21, n), r.maybe_text(), content});
    }
    for (std::size_t n = r.below(3); n > 0; --n)
    {
        // Starts as stereo; the two coins below leave half the channels so and make a quarter mono
        // and a quarter notes.
        ChannelV14 channel{r.id<ChannelId>(), r.maybe_text(), ChannelLayoutV8::stereo, {}};
        if (r.coin())
            channel.input_type =
                r.coin() ? ChannelTypeV8(ChannelLayoutV8::mono) : ChannelTypeV8(NotesChannelV8{});
        // A step holds either another channel's id or a device. The channel id is random, so it
        // may name no channel in this mixer.
        for (std::size_t k = r.below(4); k > 0; --k)
            channel.steps.push_back(
                StepV14{r.id<StepId>(), r.maybe_text(),
                        r.coin() ? StepKindV14(r.id<ChannelId>()) : StepKindV14(device(r)), r.coin(),
                        r.maybe_text()});
        // The outputs list gets the same id as the channel, so each output here does name a
        // channel of the mixer, in the same order.
        clip.mixer.outputs.push_back(channel.id);
        clip.mixer.channels.push_back(channel);
    }
    for (std::size_t n = r.below(5); n > 0; --n)
    {
        ModulationV13 modulation;
        if (r.coin())
            modulation.base = source(r);
        // Each source once; a target without a base has one at least.
        std::set<ModulationSourceKindV11> sources;
        // With a base there are 0 to 2 tries, without one 1 to 3. The first try can't be a repeat,
        // so a modulation without a base keeps at least one source even when later ones are
        // dropped.
        for (std::size_t k = r.below(3) + (modulation.base ? 0 : 1); k > 0; --k)
        {
            auto kind = source(r);
            if (sources.insert(kind).second)
                modulation.sources.push_back(
                    ModulationSourceV11{kind, r.coin() ? ModulationMappingV1(BoolMappingV1{})
                                                       : ModulationMappingV1(NumberMappingV1{r.decimal()})});
        }
        // A path drawn twice replaces the earlier modulation, so each target has one.
        clip.connections.modulations[path(r)] = modulation;
    }
    for (std::size_t n = r.below(4); n > 0; --n)
    {
        ChannelSourceV1 output = r.name_id<OutputId>();
        if (r.coin())
            output = InstanceOutputV1{r.id<InstanceId>(), r.name_id<OutputId>()};
        // Only three channel ids are possible, so several outputs often lead to the same channel.
        clip.connections.outputs[output] = stored_id<ChannelId>(0x31, static_cast<std::uint8_t>(r.below(3)));
    }
    return clip;
}

std::vector<ClipTreeEntryV7> tree_entries(Random& r, int depth)
{
    std::vector<ClipTreeEntryV7> entries;
    // The depth is tested before the coin, so at depth 0 only clips are added and the recursion
    // ends.
    for (std::size_t n = r.below(4); n > 0; --n)
        if (depth > 0 && r.coin())
            entries.push_back(FolderV7{r.id<FolderId>(), r.text(), tree_entries(r, depth - 1)});
        else
            entries.push_back(r.id<ClipId>());
    return entries;
}

StoredDocumentV14 document(Random& r)
{
    StoredDocumentV14 document;
    document.meta = DocumentMetaV13{r.id<base::Uuid>(),
                                    r.text(),
                                    {},
                                    r.text(),
                                    static_cast<std::uint32_t>(r.bits()),
                                    context_values<decltype(DocumentMetaV13::context_values)>(r)};
    for (std::size_t n = r.below(3); n > 0; --n)
        document.meta.authors.push_back(r.text());
    // The right side of an assignment is evaluated first, so the clip's content is drawn before
    // its id. Splitting this into two statements the other way round would change what a seed
    // gives.
    for (std::size_t n = r.below(4); n > 0; --n)
        document.clips[r.id<ClipId>()] = clip(r);
    // Folders nest at most four deep. The clip ids are drawn apart from the map above, so the tree
    // need not match the clips and may name one twice.
    document.clip_tree.entries = tree_entries(r, 4);
    for (std::size_t n = r.below(3); n > 0; --n)
    {
        // The `+ 1` and `| 1` keep those two numbers above zero. The two optional fields start
        // empty and are each filled in half the time, independently.
        AudioAssetMetaV9 meta{r.maybe_text(),
                              r.maybe_text(),
                              std::nullopt,
                              std::nullopt,
                              static_cast<std::uint32_t>(r.below(200000) + 1),
                              r.coin() ? ChannelLayoutV8::mono : ChannelLayoutV8::stereo,
                              r.bits() | 1};
        if (r.coin())
            meta.sample_format = static_cast<SampleFormatV1>(r.below(10));
        if (r.coin())
            meta.bits_per_sample = static_cast<std::uint32_t>(r.bits());
        // Years 0000 to 9999, any nanosecond.
        const Instant imported{static_cast<std::int64_t>(r.below(315537897600)) - 62167219200,
                               static_cast<std::uint32_t>(r.below(1000000000))};
        // The random number in the path is plain digits, so the name holds no characters that
        // would need escaping, unlike the texts beside it.
        document.assets[r.id<wobrix::core::AssetId>()] = AssetEntryV9{
            "assets/" + std::to_string(r.bits()) + ".wav", r.text(), imported, r.text(), r.bits(), meta};
    }
    return document;
}

} // namespace

// Starts a fresh generator on each call, so the result depends on the seed alone and not on
// earlier calls. A failing seed can be run again by itself with the same build.
StoredDocumentV14 generated_document(std::uint64_t seed)
{
    Random r(seed);
    return document(r);
}

} // namespace corvane_test
