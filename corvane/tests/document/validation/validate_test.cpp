// The whole-document validation over documents with many faults: which clips a fault leaves unable to play,
// results independent of the maps' order, asset-file findings from scans, and a document left unchanged.

#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace document_validation_validate_test
{

using namespace corvane::document;
using namespace corvane_test;
using asset_scans::AssetScan;
using asset_scans::AssetScanFailure;
using asset_scans::AssetScans;
using clip::Clip;
using D = Diagnostic;

// The chain D plays C plays B plays A, and A plays a clip the document lacks.
const ClipId a = id_of<ClipId>(0x0a);
const ClipId b = id_of<ClipId>(0x0b);
const ClipId c = id_of<ClipId>(0x0c);
const ClipId d = id_of<ClipId>(0x0d);
// E plays B and F; F stores a Decimal for its Integer "count".
const ClipId e = id_of<ClipId>(0x0e);
const ClipId f = id_of<ClipId>(0x0f);
// X and Y play each other, X plays A too, and Z plays X.
const ClipId x = id_of<ClipId>(0x1a);
const ClipId y = id_of<ClipId>(0x1b);
const ClipId z = id_of<ClipId>(0x1c);
// G is public and unnamed, and H plays it.
const ClipId g = id_of<ClipId>(0x2a);
const ClipId h = id_of<ClipId>(0x2b);
// K plays an asset whose file failed its scan, and L plays K.
const ClipId k = id_of<ClipId>(0x3a);
const ClipId l = id_of<ClipId>(0x3b);
// M has a fault of its own and plays A.
const ClipId m = id_of<ClipId>(0x4a);
// N names three sources it lacks; O routes three missing sources into one channel.
const ClipId n = id_of<ClipId>(0x5a);
const ClipId o = id_of<ClipId>(0x5b);
const ClipId absent = id_of<ClipId>(0xee);

const AssetId failed_asset = id_of<AssetId>(0x71);
const ChannelId o_channel = id_of<ChannelId>(0x81);
const CoreInputId count = CoreInputId::checked("count");

InstanceId instance(std::uint8_t byte)
{
    return id_of<InstanceId>(byte);
}

InputPath core_path(const char* input)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(input)}};
}

clip::mixer::ChannelSource core_output(const char* name)
{
    return clip::mixer::ChannelSource{clip::mixer::ChannelSource::CoreOutput{OutputId::checked(name)}};
}

Document faulty_document()
{
    Document document;
    auto add = [&](const ClipId& id, Clip clip) -> Clip&
    { return document.clips.insert_or_assign(id, std::move(clip)).first->second; };
    add(a, stack_clip({{instance(0x01), absent}}));
    add(b, stack_clip({{instance(0x02), a}}));
    add(c, stack_clip({{instance(0x03), b}}));
    add(d, stack_clip({{instance(0x04), c}}));
    add(e, stack_clip({{instance(0x05), b}, {instance(0x06), f}}));
    add(f, Clip::create("loop", clip::core::AnyClipCore(clip::core::loop::LoopCore{
                                    std::nullopt, clip::core::loop::LoopMode::count})))
        .core_input_values.insert_or_assign(count, ScalarValue::decimal(2.0f));
    add(x, stack_clip({{instance(0x07), y}, {instance(0x08), a}}));
    add(y, stack_clip({{instance(0x09), x}}));
    add(z, stack_clip({{instance(0x0a), x}}));
    add(g, stack_clip({}, std::nullopt)).is_public = true;
    add(h, stack_clip({{instance(0x0b), g}}));
    document.assets.insert(failed_asset, audio_asset(100));
    add(k, audio_clip(failed_asset, 100));
    add(l, stack_clip({{instance(0x0c), k}}));
    add(m, stack_clip({{instance(0x0d), absent}, {instance(0x0e), a}}));

    Clip& sources = add(n, stack_clip());
    sources.connections.modulations[core_path("one")].base = Source::modulator(id_of<ModulatorId>(0x61));
    sources.connections.modulations[core_path("two")].sources = {
        number_source(Source::modulator(id_of<ModulatorId>(0x62))),
        number_source(Source::modulator(id_of<ModulatorId>(0x61)))};
    sources.connections.modulations[core_path("three")].base = Source::input(id_of<ClipInputId>(0x63));

    Clip& routes = add(o, stack_clip());
    routes.mixer.push_channel(o_channel, channel_of(mono_type));
    routes.connections.outputs.emplace(core_output("output"), o_channel);
    routes.connections.outputs.emplace(core_output("other"), o_channel);
    routes.connections.outputs.emplace(clip::mixer::ChannelSource{clip::mixer::ChannelSource::InstanceOutput{
                                           instance(0x0f), OutputId::checked("x")}},
                                       o_channel);
    return document;
}

std::vector<Diagnostic> faulty_findings(bool with_scans)
{
    std::vector<Diagnostic> expected = {
        D::Unavailable{b, {a}},
        D::Unavailable{c, {a}},
        D::Unavailable{d, {a}},
        D::Unavailable{e, {a, f}},
        D::StoredValueKindMismatch{f, StoredValueTarget{StoredValueTarget::Core{count}}, ValueKind::decimal,
                                   ValueKind::integer},
        // Through X it plays A as well as the cycle.
        D::Unavailable{z, {a, x, y}},
        D::PublicClipUnnamed{g},
        D::DanglingSource{n, Source::modulator(id_of<ModulatorId>(0x61))},
        D::DanglingSource{n, Source::modulator(id_of<ModulatorId>(0x62))},
        D::DanglingSource{n, Source::input(id_of<ClipInputId>(0x63))},
        D::DependencyCycle{{x, y}},
        D::DanglingInstanceRef{a, instance(0x01), absent},
        D::DanglingInstanceRef{m, instance(0x0d), absent},
        D::DanglingChannelSource{o, o_channel},
        D::DanglingChannelSource{o, o_channel},
        D::DanglingChannelSource{o, o_channel},
    };
    if (with_scans)
        expected.insert(expected.begin() + 7, D::MissingAssetFile{k, failed_asset, "assets/take.wav"});
    return expected;
}

AssetScans failed_scans()
{
    AssetScans scans;
    (void)scans.store(failed_asset, AssetScan{AssetScanFailure{AssetScanFailure::Missing{}}});
    return scans;
}

TEST(Validate, FaultsMakeEveryPlayerUnavailableButWarningsAndFilesDoNot)
{
    const AssetScans scans = failed_scans();
    expect_same_findings(faulty_findings(false), faulty_document().validate(nullptr));
    expect_same_findings(faulty_findings(true), faulty_document().validate(&scans));
}

TEST(Validate, LeavesTheDocumentUnchanged)
{
    const Document document = faulty_document();
    const Document before = document;
    const AssetScans scans = failed_scans();
    (void)document.validate(&scans);
    EXPECT_EQ(document, before);
}

TEST(Validate, DocumentWithoutClipsHasNoFindings)
{
    EXPECT_EQ(Document{}.validate(nullptr), std::vector<Diagnostic>{});
    const AssetScans scans = failed_scans();
    EXPECT_EQ(Document{}.validate(&scans), std::vector<Diagnostic>{});
}

// A loop (Bool, Integer), a notes clip (Decimal) and a stack of two layers (Bool, Bool) differ in kind at
// some position of their core inputs, so whichever clip is judged first, a clip judged after it by its
// declarations would be caught. Each stores an Integer for every core input.
TEST(Validate, EachClipsCoreValuesAreJudgedByItsOwnDeclarations)
{
    const ClipId loop = id_of<ClipId>(0x6a);
    const ClipId notes = id_of<ClipId>(0x6b);
    const ClipId stack = id_of<ClipId>(0x6c);
    const InstanceId first_layer = instance(0x31);
    const InstanceId second_layer = instance(0x32);
    Document document;
    document.clips.emplace(loop, Clip::create("loop", clip::core::AnyClipCore(clip::core::loop::LoopCore{
                                                          std::nullopt, clip::core::loop::LoopMode::count})));
    document.clips.emplace(notes, notes_clip());
    document.clips.emplace(stack, stack_clip({{first_layer, loop}, {second_layer, notes}}));
    for (auto& [id, held] : document.clips)
        for (auto& [input, value] : held.core_input_values)
            value = ScalarValue::integer(1);

    auto mismatch = [](const ClipId& clip, const CoreInputId& input, ValueKind expected) -> Diagnostic
    {
        return D::StoredValueKindMismatch{clip, StoredValueTarget{StoredValueTarget::Core{input}},
                                          ValueKind::integer, expected};
    };
    using clip::core::stack::StackCore;
    expect_same_findings({mismatch(loop, CoreInputId::checked("condition"), ValueKind::bool_),
                          mismatch(notes, CoreInputId::checked("bpm"), ValueKind::decimal),
                          mismatch(stack, StackCore::layer_input_id(first_layer), ValueKind::bool_),
                          mismatch(stack, StackCore::layer_input_id(second_layer), ValueKind::bool_)},
                         document.validate(nullptr));
}

// The same entries inserted in another order into a map with another number of buckets.
template <class Map> Map reordered(const Map& map, std::mt19937& random)
{
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> entries(map.begin(), map.end());
    std::shuffle(entries.begin(), entries.end(), random);
    Map out;
    out.reserve(entries.size() * (1 + random() % 8));
    for (auto& entry : entries)
        out.insert(std::move(entry));
    return out;
}

Document reordered(const Document& document, std::mt19937& random)
{
    Document out = document;
    out.clips = reordered(document.clips, random);
    for (auto& [id, held] : out.clips)
    {
        held.instances = reordered(held.instances, random);
        held.core_input_values = reordered(held.core_input_values, random);
        held.connections.modulations = reordered(held.connections.modulations, random);
        held.connections.outputs = reordered(held.connections.outputs, random);
    }
    return out;
}

TEST(Validate, ResultDoesNotDependOnTheMapsOrder)
{
    const Document document = faulty_document();
    const AssetScans scans = failed_scans();
    const std::vector<Diagnostic> reference = document.validate(&scans);
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        const Document shuffled = reordered(document, random);
        ASSERT_EQ(shuffled, document);
        expect_same_findings(reference, shuffled.validate(&scans));
    }
}

using ClipMap = decltype(Document::clips);

// Every entry in the chains of as few buckets as the map allows, so that buckets hold several entries each.
ClipMap packed(const ClipMap& clips)
{
    ClipMap out;
    out.max_load_factor(static_cast<float>(clips.size() + 1));
    out.rehash(0);
    for (const auto& entry : clips)
        out.insert(entry);
    return out;
}

// The entries inserted one by one after a clip of another id each, with those other clips then erased: the
// map has grown and rehashed for twice as many entries, and its entries lie apart among freed ones.
ClipMap thinned(const ClipMap& clips)
{
    ClipMap out;
    std::vector<ClipId> fillers;
    std::uint8_t byte = 0xb0;
    for (const auto& entry : clips)
    {
        while (clips.contains(id_of<ClipId>(byte)))
            ++byte;
        fillers.push_back(id_of<ClipId>(byte++));
        out.emplace(fillers.back(), stack_clip());
        out.insert(entry);
    }
    for (const ClipId& filler : fillers)
        out.erase(filler);
    return out;
}

bool some_bucket_is_shared(const ClipMap& clips)
{
    for (std::size_t bucket = 0; bucket < clips.bucket_count(); ++bucket)
        if (clips.bucket_size(bucket) > 1)
            return true;
    return false;
}

TEST(Validate, ResultDoesNotDependOnTheClipsMapsLayout)
{
    const Document document = faulty_document();
    const AssetScans scans = failed_scans();
    struct Case
    {
        const char* name;
        std::function<ClipMap(const ClipMap&)> layout;
        bool shares_buckets;
    };
    const std::vector<Case> cases = {{"packed", packed, true}, {"thinned", thinned, false}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Document laid_out = document;
        laid_out.clips = row.layout(document.clips);
        ASSERT_EQ(laid_out, document);
        if (row.shares_buckets)
        {
            ASSERT_TRUE(some_bucket_is_shared(laid_out.clips));
        }
        expect_same_findings(faulty_findings(true), laid_out.validate(&scans));
    }
}

// Two audio clips on a failed asset, one on a healthy asset and one on an asset not scanned yet.
TEST(Validate, AssetFileFindingsComeOnlyFromGivenScans)
{
    const ClipId first = id_of<ClipId>(0x01);
    const ClipId second = id_of<ClipId>(0x02);
    const AssetId healthy = id_of<AssetId>(0x72);
    const AssetId unscanned = id_of<AssetId>(0x73);
    Document document;
    for (const AssetId& asset : {failed_asset, healthy, unscanned})
        document.assets.insert(asset, audio_asset(100));
    document.clips.emplace(first, audio_clip(failed_asset, 100));
    document.clips.emplace(second, audio_clip(failed_asset, 50));
    document.clips.emplace(id_of<ClipId>(0x03), audio_clip(healthy, 100));
    document.clips.emplace(id_of<ClipId>(0x04), audio_clip(unscanned, 100));
    EXPECT_EQ(document.validate(nullptr), std::vector<Diagnostic>{});

    const std::string path = "assets/take.wav";
    const wobrix::io::stream::pool::AssetShapeMismatch rate{
        wobrix::io::stream::pool::AssetShapeMismatch::SampleRate{44100, 48000}};
    struct Case
    {
        AssetScanFailure failure;
        std::function<Diagnostic(const ClipId&)> finding;
    };
    const std::vector<Case> cases = {
        {{AssetScanFailure::Missing{}},
         [&](const ClipId& clip) {
             return D::MissingAssetFile{clip, failed_asset, path};
         }},
        {{AssetScanFailure::Unopenable{
             asset::IoError{wobrix::io::format::IoErrorKind::permission_denied, "Permission denied"}}},
         [&](const ClipId& clip) {
             return D::UnopenableAssetFile{clip, failed_asset, path, "Permission denied"};
         }},
        {{AssetScanFailure::Undecodable{wobrix::io::format::DecoderError::decode("decode error")}},
         [&](const ClipId& clip) {
             return D::UnreadableAssetFile{clip, failed_asset, path, "decode error"};
         }},
        {{AssetScanFailure::ShapeMismatch{rate}},
         [&](const ClipId& clip) {
             return D::AssetFileShapeMismatch{clip, failed_asset, path, rate};
         }},
        {{AssetScanFailure::Changed{}},
         [&](const ClipId& clip) {
             return D::ChangedAssetFile{clip, failed_asset, path};
         }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::PrintToString(row.finding(first)));
        AssetScans scans;
        (void)scans.store(failed_asset, AssetScan{row.failure});
        (void)scans.store(healthy, AssetScan::healthy());
        EXPECT_EQ(document.validate(&scans),
                  (std::vector<Diagnostic>{row.finding(first), row.finding(second)}));
    }
}

} // namespace document_validation_validate_test
