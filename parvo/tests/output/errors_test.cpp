// Display texts of the loop's start and stream errors, whole.

#include "parvo/src/output/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace output_errors_test
{

using namespace parvo::output;
using parvo::host::PlatformError;
using parvo::host::PlatformErrorKind;

// Checks the full display text of start and stream errors against literal strings. The table calls
// text() while it is being built, during static initialisation, so a row holds a finished string
// and not the error itself. GoogleTest then turns each row into its own test, which compares the
// two strings.
struct TextCase
{
    const char* name;
    std::string text;
    std::string expected;
};

// Must stay above the table: namespace-scope objects in one file are initialised from top to
// bottom, and the BuildStreamFailed row reads this one.
const PlatformError device_busy(PlatformErrorKind::other,
                                "could not open the ALSA device hw:0: Device or resource busy");

// The first three rows expect the same prefix, and two of them end with the platform error's own
// message. 4294967295 is the largest unsigned 32-bit value; treated as signed, it would print as
// -1.
const TextCase text_cases[] = {
    {"AlreadyRunning", AudioLoopError{AudioLoopError::AlreadyRunning{}}.text(),
     "Could not start audio loop: Audio loop is already running"},
    {"BuildStreamFailed", AudioLoopError{AudioLoopError::BuildStreamFailed{device_busy}}.text(),
     "Could not start audio loop: Failed to build audio stream: could not open the ALSA device hw:0: Device "
     "or "
     "resource busy"},
    {"PlayStreamFailed",
     AudioLoopError{AudioLoopError::PlayStreamFailed{PlatformError(PlatformErrorKind::other, "no thread")}}
         .text(),
     "Could not start audio loop: Failed to start audio stream: no thread"},
    {"NoOutputDevice", AudioLoopError{AudioLoopError::NoOutputDevice{}}.text(),
     "No audio output device available"},
    {"DeviceNotConnected", AudioLoopError{AudioLoopError::DeviceNotConnected{}}.text(),
     "The chosen audio output device isn't connected"},
    {"UnsupportedRate", AudioLoopError{AudioLoopError::UnsupportedRate{96000}}.text(),
     "The audio output device can't run at 96000 Hz"},
    {"UnsupportedRateLargest", AudioLoopError{AudioLoopError::UnsupportedRate{4294967295u}}.text(),
     "The audio output device can't run at 4294967295 Hz"},
    {"UnsupportedBufferSize", AudioLoopError{AudioLoopError::UnsupportedBufferSize{64}}.text(),
     "The audio output device can't run with a buffer of 64 frames"},
    {"CannotListDevices", AudioLoopError{AudioLoopError::CannotListDevices{}}.text(),
     "Could not list the audio output devices"},
    {"NoSuitableConfig", AudioLoopError{AudioLoopError::NoSuitableConfig{}}.text(),
     "Could not find suitable audio configuration"},
    {"DeviceGone", AudioStreamError{AudioStreamError::DeviceGone{}}.text(),
     "The audio output device is no longer available"},
    {"DeviceConfigChanged", AudioStreamError{AudioStreamError::DeviceConfigChanged{}}.text(),
     "The audio output device's configuration changed"},
    {"OtherUnchanged", AudioStreamError{AudioStreamError::Other{"snd_pcm_writei: Input/output error"}}.text(),
     "snd_pcm_writei: Input/output error"},
    {"OtherEmpty", AudioStreamError{AudioStreamError::Other{""}}.text(), ""},
};

class ErrorText : public testing::TestWithParam<TextCase>
{
};

TEST_P(ErrorText, IsWhole)
{
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique in the table
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace output_errors_test
