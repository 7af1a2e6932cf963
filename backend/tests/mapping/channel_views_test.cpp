/*
 * Checks how a mixer channel and its devices are turned into the views that the protocol answers
 * with. The channel tests build steps by hand, pass the channel to channel_view and compare the
 * result: the type that enters the channel is carried through the steps in order, each device view
 * records the type after it, and the last one becomes the channel's output type. Sends take part
 * in the step list but yield no device view. The parameter test calls param_views directly on a
 * fresh device of each listed kind and compares ids, order and primary mark.
 */
#include "backend/src/mapping/channel_views.h"

#include "backend/src/mapping/param_views.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/clip/mixer/device/device.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapping_channel_views_test
{

using backend::mapping::channel_view;
using backend::mapping::param_views;
using backend::protocol::answer::ChannelView;
using backend::protocol::answer::DeviceView;
using backend::protocol::answer::ParamView;
using backend::protocol::answer::PickParamView;
using backend::protocol::answer::QuantityParamView;
using corvane::document::ChannelId;
using corvane::document::DeviceParamId;
using corvane::document::ScalarValue;
using corvane::document::StepId;
using corvane::document::clip::mixer::MixerChannel;
using corvane::document::clip::mixer::Step;
using corvane::document::clip::mixer::StepKind;
using corvane::document::clip::mixer::device::Device;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

// One step of a channel under test: a device of a kind, bypassed or not, or (no kind) a send.
struct StepRow
{
    std::optional<DeviceKind> kind;
    bool bypassed = false;
};

// Every call makes a new step id, and a send also gets a new random target channel, so no two
// steps are alike and tests must not expect fixed ids. Name and label stay empty.
Step make_step(const StepRow& row)
{
    StepKind kind = row.kind ? StepKind::device(Device(*row.kind)) : StepKind::send(ChannelId::new_v4());
    return Step{std::nullopt, std::nullopt, std::move(kind), StepId::new_v4(), row.bypassed};
}

// One channel with the types expected along it. With sends among the steps, device_types is
// shorter than steps, so the two must not be paired by index.
struct TypeCase
{
    const char* name;
    ChannelType input;
    std::vector<StepRow> steps;
    // The type after each device, in step order; sends have none.
    std::vector<ChannelType> device_types;
    ChannelType output;
};

// Follows the type from device to device. In TypeChangingDevice mono becomes stereo at the first
// device and gain keeps it, giving {stereo, stereo}; with that first device bypassed mono passes
// through unchanged, giving {mono, mono}.
TEST(MapChannelView, TypesFollowTheStepsInOrder)
{
    const TypeCase cases[] = {
        {"TypeChangingDevice", mono, {{DeviceKind::to_stereo}, {DeviceKind::gain}}, {stereo, stereo}, stereo},
        {"SameDeviceBypassed", mono, {{DeviceKind::to_stereo, true}, {DeviceKind::gain}}, {mono, mono}, mono},
        {"SendBeforeADevice", mono, {{}, {DeviceKind::pan}}, {stereo}, stereo},
        {"NotesIntoSynthesiser", notes, {{DeviceKind::subtractive}, {DeviceKind::delay}}, {mono, mono}, mono},
        // A synthesiser that gets audio leaves it; the pan after it still turns it; no stop.
        {"BrokenChain",
         mono,
         {{DeviceKind::subtractive}, {DeviceKind::pan}, {DeviceKind::to_stereo}},
         {mono, stereo, stereo},
         stereo},
        {"NotesThroughAnEffect", notes, {{DeviceKind::gain}}, {notes}, notes},
        {"NoSteps", stereo, {}, {}, stereo},
    };
    for (const TypeCase& c : cases)
    {
        // Adds the row's name to a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        MixerChannel channel{{}, std::string("Bus"), c.input};
        for (const StepRow& row : c.steps)
            channel.steps.push_back(make_step(row));
        const ChannelView view = channel_view(channel);
        EXPECT_EQ(view.name, std::optional<std::string>("Bus"));
        EXPECT_EQ(view.input_data_type, c.input);
        EXPECT_EQ(view.output_data_type, c.output);
        // Comparing whole vectors also checks the count, so a send that produced a device view
        // would fail here, as would a missing device.
        std::vector<ChannelType> types;
        for (const DeviceView& device : view.devices)
            types.push_back(device.output_data_type);
        EXPECT_EQ(types, c.device_types);
    }
}

// Uses values that differ from the defaults, so a field that was dropped or filled from a default
// shows up.
TEST(MapChannelView, DeviceStepKeepsItsOwnFields)
{
    // The send comes first so that the filter is step 1 but device view 0; the filter's own id
    // must still come through.
    Step send = make_step({});
    Step filter{std::string("Warmth"), std::string("low end"), StepKind::device(Device(DeviceKind::filter)),
                StepId::new_v4(), true};
    // Both values are set before the filter is put into the channel's step list, so the channel
    // receives them already changed.
    filter.kind.as_device()->set_param_value(DeviceParamId::checked("cutoff"), ScalarValue::decimal(1234.0f));
    filter.kind.as_device()->set_param_value(DeviceParamId::checked("mode"), ScalarValue::integer(2));
    MixerChannel channel{{send, filter}, std::nullopt, stereo};

    const ChannelView view = channel_view(channel);
    EXPECT_EQ(view.name, std::nullopt);
    // Asserted rather than expected, because the next line indexes the list and would read past
    // its end if it were empty.
    ASSERT_EQ(view.devices.size(), 1u);
    const DeviceView& device = view.devices[0];
    EXPECT_EQ(device.step, filter.id);
    EXPECT_EQ(device.name, std::optional<std::string>("Warmth"));
    EXPECT_EQ(device.label, std::optional<std::string>("low end"));
    EXPECT_TRUE(device.bypassed);
    EXPECT_EQ(device.kind, DeviceKind::filter);
    EXPECT_EQ(device.output_data_type, stereo);
    // The parameters show the device's current values, not the defaults.
    ASSERT_EQ(device.params.size(), 3u);
    // Parameters are found by position: mode is 0 and cutoff is 1, the order listed for the filter
    // in the table below. get_if gives null when the view holds another alternative, hence the
    // check before each dereference.
    const auto* mode = std::get_if<PickParamView>(&device.params[0].kind);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->index, 2);
    EXPECT_EQ(mode->default_value, 0);
    const auto* cutoff = std::get_if<QuantityParamView>(&device.params[1].kind);
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(cutoff->value, 1234.0f);
    EXPECT_EQ(cutoff->default_value, 500.0f);
}

struct KindCase
{
    DeviceKind kind;
    // The views point at string literals, which live as long as the program.
    std::vector<std::string_view> ids;
    // None for a kind without parameters.
    std::optional<std::string_view> primary;
};

// Ids are compared as an ordered list, so a new, removed or moved parameter of a listed kind needs
// its row changed too.
TEST(MapParamViews, ListEveryParamOfTheKindInOrder)
{
    const KindCase cases[] = {
        {DeviceKind::gain, {"gain"}, "gain"},
        {DeviceKind::compressor,
         {"threshold", "compression", "knee", "attack", "release", "makeup"},
         "threshold"},
        {DeviceKind::filter, {"mode", "cutoff", "resonance"}, "cutoff"},
        {DeviceKind::distortion, {"type", "drive", "bias", "output", "mix"}, "drive"},
        {DeviceKind::bitcrusher, {"bits", "rate", "mix"}, "bits"},
        {DeviceKind::chorus, {"delay", "depth", "rate", "mix"}, "delay"},
        {DeviceKind::flanger, {"delay", "depth", "rate", "feedback", "mix"}, "delay"},
        {DeviceKind::delay, {"delay", "feedback", "mix"}, "delay"},
        {DeviceKind::tremolo, {"depth", "rate"}, "depth"},
        {DeviceKind::pan, {"pan"}, "pan"},
        {DeviceKind::to_stereo, {}, std::nullopt},
        {DeviceKind::subtractive,
         {"attack", "decay", "sustain", "release", "gain", "osc_kind", "pulse_width", "filter_mode", "cutoff",
          "resonance", "filter_env_amount", "filter_attack", "filter_decay", "filter_sustain",
          "filter_release"},
         "gain"},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(name(c.kind));
        const std::vector<ParamView> views = param_views(Device(c.kind));
        std::vector<std::string_view> ids;
        std::vector<std::string_view> primaries;
        // Taken by reference so that no id view collected here can point into a copy that ends
        // with the iteration.
        for (const ParamView& view : views)
        {
            ids.push_back(view.id.view());
            if (view.is_primary)
                primaries.push_back(view.id.view());
            EXPECT_FALSE(view.name.empty()) << view.id.view();
        }
        EXPECT_EQ(ids, c.ids);
        // Holds one id or none, so the comparison fails on a missing, wrong or second primary; for
        // to_stereo both lists must be empty.
        std::vector<std::string_view> expected_primaries;
        if (c.primary)
            expected_primaries.push_back(*c.primary);
        EXPECT_EQ(primaries, expected_primaries);
    }
}

} // namespace mapping_channel_views_test
