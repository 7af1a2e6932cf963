// The mixer's level and note-activity probes compiled whole through the build: what they record, the ids
// they report under, their order from build to build, and that they leave the output samples alone.

#include "corvane/src/build/build.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/mixer_fixture.h"
#include "corvane/tests/build/support/mixer_names.h"
#include "corvane/tests/build/support/run_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace build_mixer_probes_test
{

using namespace corvane_test::mixer_names;

// The clip's mixer:
//   synth (notes, unnamed): a subtractive device, then a send into lead;
//   idle (notes): nothing;
//   lead ("Lead Vox", mono, output 1): a compressor, a bypassed gain, a pan, then a send into bus;
//   bus (stereo, output 2): a delay.
Document probed_document(std::optional<std::uint32_t> seed)
{
    DocumentFixture f = audio_fixture();
    // The second output has to be added to the fixture before the document is made from it.
    f.output(a, bus, stereo);
    Document document = f.document(seed);
    route_core(document);
    clip::mixer::Mixer& mixer = document.clips.at(a).mixer;
    mixer.channel(lead)->name = "Lead Vox";
    mixer.channel(lead)->steps = {device_step(DeviceKind::compressor, 3),
                                  device_step(DeviceKind::gain, 4, true), device_step(DeviceKind::pan, 5),
                                  send_step(bus, 6)};
    mixer.channel(bus)->steps = {device_step(DeviceKind::delay, 7)};
    mixer.push_channel(synth, MixerChannel{{device_step(DeviceKind::subtractive, 1), send_step(lead, 2)},
                                           std::nullopt,
                                           ChannelType::notes()});
    mixer.push_channel(idle, MixerChannel{{}, std::nullopt, ChannelType::notes()});
    if (seed)
    {
        // Records and routes filled again in another order and bucket count.
        base::FlatMap<ChannelId, MixerChannel> records;
        records.reserve(64 + *seed);
        // The ids are a copy of the mixer's channel list, which itself stays as it was; only the
        // storage order of the records changes. With four channels, seeds 1, 2 and 3 rotate the
        // insertion order by one, two and three places and reserve 65, 66 and 67 entries.
        std::vector<ChannelId> ids = mixer.channels;
        std::rotate(ids.begin(), ids.begin() + *seed % ids.size(), ids.end());
        for (const ChannelId& id : ids)
            records.emplace(id, mixer.channel_records.at(id));
        // The old records are replaced only after each one has been copied out of them.
        mixer.channel_records = std::move(records);
    }
    return document;
}

// "kind channel step meter", the channel by its name here and the step by its number ("-" for none).
std::string key_of(const ProbeRecord& record)
{
    // The dash also stays for a channel id outside the table below, so an unknown channel shows up
    // as a mismatch in the expected list.
    std::string channel = "-";
    const std::pair<ChannelId, const char*> names[] = {
        {synth, "synth"}, {idle, "idle"}, {lead, "lead"}, {bus, "bus"}};
    for (const auto& [id, name] : names)
        if (record.channel == id)
            channel = name;
    std::string step = "-";
    // The range must cover the step numbers used in the probed document, 1 to 7; a step numbered
    // higher would read as "-".
    for (std::uint64_t n = 1; n <= 7; ++n)
        if (record.step == step_id(n))
            step = std::to_string(n);
    std::string key = std::to_string(record.kind) + " " + channel + " " + step;
    if (!record.meter.empty())
        key += " " + record.meter;
    return key;
}

TEST(MixerProbes, EachRecordReportsUnderItsIdAndTheSamplesStayTheSame)
{
    const Document document = probed_document(std::nullopt);
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());

    std::vector<std::string> got;
    for (const ProbeRecord& record : build.probes)
    {
        EXPECT_EQ(record.clip, a);
        got.push_back(key_of(record));
    }
    // The sends, steps 2 and 6, have no records, while the bypassed gain, step 4, still has its
    // pair. The idle channel never turns into audio, so it gets 17 where the others get 11 and 12.
    const std::vector<std::string> expected = {
        "0 - -",
        // synth: notes in, a synth makes it mono.
        "16 synth -",
        "13 synth 1",
        "14 synth 1",
        "11 synth -",
        "12 synth -",
        "16 idle -",
        "17 idle -",
        "9 lead -",
        "10 lead -",
        "15 lead 3 gain_reduction",
        "13 lead 3",
        "14 lead 3",
        "13 lead 4",
        "14 lead 4",
        "13 lead 5",
        "14 lead 5",
        "11 lead -",
        "12 lead -",
        "9 bus -",
        "10 bus -",
        "13 bus 7",
        "14 bus 7",
        "11 bus -",
        "12 bus -",
    };
    // Sorting both lists leaves the order out of this check but still catches missing and repeated
    // records. The order is covered by the shuffling test below.
    std::vector<std::string> sorted_got = got;
    std::vector<std::string> sorted_expected = expected;
    std::sort(sorted_got.begin(), sorted_got.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(sorted_got, sorted_expected);

    const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
    // The synth channel has no name, so its variables are expected under a name derived from its
    // id, whereas "Lead Vox" becomes lead_vox.
    const std::string unnamed = corvane::build::name_or_prefixed_id(std::nullopt, "channel_", synth.uuid);
    for (const std::string& name : {std::string("lead_vox_rms"), std::string("lead_vox_peak"),
                                    unnamed + "_rms", unnamed + "_peak", std::string("device_meter")})
        EXPECT_TRUE(std::any_of(function.variables.begin(), function.variables.end(),
                                [&](const auto& variable) { return variable.name == name; }))
            << name;

    corvane_test::ClipRunSetting setting;
    setting.blocks = 3;
    setting.body_dist = 100.0f;
    const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting);
    ASSERT_EQ(run.blocks.size(), setting.blocks);
    // One counter for each probe in each block, laid out block after block: with 25 probes,
    // position 3 in block 2 is counter 2 * 25 + 3 = 53.
    std::vector<std::size_t> reports(build.probes.size() * setting.blocks, 0);
    for (const corvane_test::ClipEvent& event : run.events)
    {
        // Code 5 also occurs in a build without probes, as the quiet run below shows, so it is no
        // probe report.
        if (event.code == 5)
            continue;
        ASSERT_TRUE(event.has_payload) << event.code;
        // An event code is a base plus the probe's position in the build's list, with a higher
        // base for note probes: 1027 and 0x1000003 both mean position 3. Both bases index the same
        // list, so the kind is checked to match the range. A code below 1024 turns into a huge
        // position and fails the bound check.
        const bool notes = event.code >= 0x1000000;
        const std::size_t position = static_cast<std::size_t>(event.code - (notes ? 0x1000000 : 1024));
        ASSERT_LT(position, build.probes.size()) << event.code;
        EXPECT_EQ(build.probes[position].kind >= 16, notes) << event.code;
        ++reports[event.block * build.probes.size() + position];
    }
    // Each probe must report exactly once per block; a skipped report leaves 0 and a repeated one
    // gives 2.
    EXPECT_TRUE(std::all_of(reports.begin(), reports.end(), [](std::size_t n) { return n == 1; }));

    // The same document is built without probes and run with the same setting, so the samples must
    // match exactly, with no tolerance.
    const corvane_test::ClipRun quiet = corvane_test::run_clip(build_of(document, false), a, setting);
    ASSERT_EQ(quiet.blocks.size(), setting.blocks);
    for (std::size_t k = 0; k < setting.blocks; ++k)
        EXPECT_EQ(quiet.blocks[k].outputs, run.blocks[k].outputs) << "block " << k;
    for (const corvane_test::ClipEvent& event : quiet.events)
        EXPECT_EQ(event.code, 5);
}

TEST(MixerProbes, ShuffledDocumentsGiveTheSameProbeList)
{
    const Build plain = build_of(probed_document(std::nullopt));
    // Without this, empty lists would compare equal and the test would pass while checking
    // nothing.
    ASSERT_FALSE(plain.probes.empty());
    for (const std::uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        // The lists are compared unsorted and by whole record. Event codes carry a probe's
        // position, so a changed order would make the same code mean another probe.
        EXPECT_EQ(build_of(probed_document(seed)).probes, plain.probes);
    }
}

} // namespace build_mixer_probes_test
