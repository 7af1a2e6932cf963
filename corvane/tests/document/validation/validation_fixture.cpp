// Small documents for the validation's tests and the comparison of their results.

#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <variant>

namespace corvane::document
{

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Diagnostic; testing::PrintToString in expect_same_findings then prints whole vectors through
// it.
void PrintTo(const Diagnostic& diagnostic, std::ostream* out)
{
    const DiagnosticLocation location = diagnostic.location();
    *out << wire_name(diagnostic.kind()) << " at " << wire_name(location);
    std::visit(
        [&](const auto& at)
        {
            using At = std::decay_t<decltype(at)>;
            // Clips lists several ids and Document has none; any other alternative must have a
            // clip member, or this visitor no longer compiles.
            if constexpr (std::is_same_v<At, DiagnosticLocation::Clips>)
                for (const ClipId& clip : at.clips)
                    *out << ' ' << clip.uuid.to_string();
            else if constexpr (!std::is_same_v<At, DiagnosticLocation::Document>)
                *out << ' ' << at.clip.uuid.to_string();
        },
        location.value);
}

} // namespace corvane::document

namespace corvane_test
{

using namespace corvane::document;
using clip::Clip;

// Layers follow the order of plays, and each instance id should occur once: a repeated id would
// add a second layer but no second entry in instances. A name of nullopt gives an unnamed clip.
Clip stack_clip(const std::vector<std::pair<InstanceId, ClipId>>& plays, std::optional<std::string> name)
{
    clip::core::stack::StackCore core;
    for (const auto& [instance, played] : plays)
        core.layers.push_back(instance);
    // The layers must be complete before this call, because the core is moved into the clip, which
    // comes back holding a core input value for each layer.
    Clip made = Clip::create(std::move(name), clip::core::AnyClipCore(std::move(core)));
    for (const auto& [instance, played] : plays)
        made.instances.emplace(instance, clip::ClipInstance{played, {}, {}});
    return made;
}

Clip notes_clip()
{
    return Clip::create("notes", clip::core::AnyClipCore(*clip::core::notes::NotesCore::create(
                                     clip::core::timeline::Beats{1241856000})));
}

// Does not register the asset, so the caller inserts an entry under the same id. With
// audio_asset(100), a tail_end of 100 or 50 gives no finding.
Clip audio_clip(AssetId asset, std::int64_t tail_end)
{
    const clip::core::audio::ClipRange range{0, 0, tail_end, tail_end};
    return Clip::create("audio", clip::core::AnyClipCore(clip::core::audio::AudioCore{
                                     asset, range, {clip::core::audio::LoadMode::InMemory{}}}));
}

// Every entry has the same path, whatever its id, so tests can expect that one path in each
// asset-file finding.
asset::AssetEntry audio_asset(std::uint64_t frames)
{
    asset::AudioAssetMeta meta;
    meta.sample_rate = 48000;
    meta.duration_frames = frames;
    return asset::AssetEntry{*asset::BundlePath::from_text("assets/take.wav"), "take.wav", {}, {}, 0, meta};
}

clip::mixer::Step device_step(StepId id, clip::mixer::device::Device device, bool bypassed)
{
    return clip::mixer::Step{std::nullopt, std::nullopt, clip::mixer::StepKind::device(std::move(device)), id,
                             bypassed};
}

clip::mixer::Step device_step(StepId id, clip::mixer::device::DeviceKind kind, bool bypassed)
{
    return device_step(id, clip::mixer::device::Device(kind), bypassed);
}

clip::mixer::Step send_step(StepId id, ChannelId target, bool bypassed)
{
    return clip::mixer::Step{std::nullopt, std::nullopt, clip::mixer::StepKind::send(target), id, bypassed};
}

clip::mixer::MixerChannel channel_of(data_type::ChannelType type, std::vector<clip::mixer::Step> steps)
{
    return clip::mixer::MixerChannel{std::move(steps), std::nullopt, type};
}

InputPath device_param(ChannelId channel, StepId step, const char* param)
{
    return InputPath{InputPath::DeviceParam{DeviceParamPath{channel, step, DeviceParamId::checked(param)}}};
}

clip::modulation::ModulationSource number_source(Source source, float depth)
{
    return clip::modulation::ModulationSource{source, {clip::modulation::ModulationMapping::Number{depth}}};
}

clip::modulation::ModulationSource bool_source(Source source)
{
    return clip::modulation::ModulationSource{source, {clip::modulation::ModulationMapping::Bool{}}};
}

// Walks the expected findings in runs that share a location and compares each run with the same
// index range of the actual ones. The ASSERT macros return from this function only, so the calling
// test goes on after a failure.
void expect_same_findings(const std::vector<Diagnostic>& expected, const std::vector<Diagnostic>& actual)
{
    // Equal lengths keep every index into actual below in range.
    ASSERT_EQ(expected.size(), actual.size()) << testing::PrintToString(actual);
    auto same_place = [](const Diagnostic& a, const Diagnostic& b)
    { return Diagnostic::location_order(a, b) == 0; };
    std::size_t start = 0;
    while (start < expected.size())
    {
        // The run is the half-open range from start to end; three findings on one channel starting
        // at index 13 give 13 to 16.
        std::size_t end = start + 1;
        while (end < expected.size() && same_place(expected[start], expected[end]))
            ++end;
        for (std::size_t i = start; i < end; ++i)
        {
            ASSERT_TRUE(same_place(expected[i], actual[i])) << testing::PrintToString(actual);
            ASSERT_EQ(expected[i].kind(), actual[i].kind()) << testing::PrintToString(actual);
        }
        // The run must end in actual too. With places A A B expected and A A A found, the first
        // run ends at 2, where actual still has A, so it fails here.
        ASSERT_TRUE(end == actual.size() || !same_place(actual[start], actual[end]))
            << testing::PrintToString(actual);
        // Compares the complete findings in any order. Kinds already match position by position,
        // so only findings of one kind can have changed places.
        EXPECT_TRUE(std::is_permutation(expected.begin() + static_cast<std::ptrdiff_t>(start),
                                        expected.begin() + static_cast<std::ptrdiff_t>(end),
                                        actual.begin() + static_cast<std::ptrdiff_t>(start)))
            << testing::PrintToString(actual);
        start = end;
    }
}

} // namespace corvane_test
