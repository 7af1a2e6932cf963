#pragma once
// The names the mixer build tests share: the clip, asset and channels their documents use, the two channel
// types, and the audio clip, routing and build helpers bound to them. A test brings them in with
// `using namespace corvane_test::mixer_names;` inside its own unnamed namespace. Test thread.

#include "corvane/src/build/build.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/mixer_fixture.h"

namespace corvane_test::mixer_names
{

using namespace corvane::document;
using clip::mixer::ChannelSource;
using clip::mixer::MixerChannel;
using clip::mixer::Step;
using clip::mixer::StepKind;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::Build;
using corvane::build::LeaveOutReason;
using corvane::build::ProbeRecord;
using corvane_test::device_step;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using corvane_test::send_step;
using corvane_test::step_id;
using data_type::ChannelLayout;
using data_type::ChannelType;

inline const ClipId a = id_with<ClipId>(0xa, 0xa);
inline const AssetId asset = id_with<AssetId>(0xa55e7, 1);
inline const ChannelId lead = id_with<ChannelId>(0xc4, 1);
inline const ChannelId bus = id_with<ChannelId>(0xc4, 2);
inline const ChannelId synth = id_with<ChannelId>(0xc4, 3);
inline const ChannelId idle = id_with<ChannelId>(0xc4, 4);
inline const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
inline const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

inline Build build_of(const Document& document, bool probes = true, bool fixed = false)
{
    return corvane_test::build_document(document, probes, fixed);
}

// An audio clip whose core output feeds channel `lead`, its one output.
inline DocumentFixture audio_fixture(ChannelType lead_type = mono)
{
    return corvane_test::audio_fixture(a, asset, lead, lead_type);
}
inline void route_core(Document& document)
{
    corvane_test::route_core(document, a, lead);
}

} // namespace corvane_test::mixer_names
