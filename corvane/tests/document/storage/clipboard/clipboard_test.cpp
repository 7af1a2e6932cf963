// The device clipboard: written text byte for byte, the probe and format check, malformed envelopes with
// their messages and places, the device reader shared with clip files, and tidying on paste.

#include "corvane/src/document/storage/clipboard/clipboard.h"

#include "base/src/json/io.h"
#include "base/src/json/value.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/tests/document/storage/clipboard/device_samples.h"
#include "corvane/tests/document/storage/records/device_refusals.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace document_storage_clipboard_clipboard_test
{

using namespace corvane::document;
using namespace corvane::document::storage::clipboard;
using clip::mixer::CopiedDevice;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;

// "ok" and the device count, or the refusal's message.
std::string outcome(std::string_view text)
{
    // Every refusal is folded into its message, so one table can mix accepted and refused texts.
    auto devices = read_devices(text);
    if (!devices)
        return devices.error().message();
    return "ok " + std::to_string(devices->size());
}

// Spells an optional text as the clipboard stores it: null when absent, otherwise a quoted string
// with JSON escapes.
std::string json_text(const std::optional<std::string>& text)
{
    if (!text)
        return "null";
    // If the string writer refused, "?" would make the comparison fail visibly instead of reading
    // the value of a failed result.
    auto written = base::json::write_compact(*text);
    return written.ok() ? *written : "?";
}

// The expected text is assembled by hand from each sample's stored text, so a change in member
// order, spacing or the format number shows up even if the reader would still accept it.
TEST(Clipboard, WritesEveryKindCompactAndReadsItBack)
{
    const auto& samples = corvane_test::device_samples();
    std::vector<CopiedDevice> copied;
    std::string expected = R"({"corvane":{"format":14,"content":{"devices":[)";
    // The three remainders vary name, label and bypassed independently: any 12 consecutive indices
    // cover all eight combinations. For instance index 1 has a name, no label and is bypassed,
    // index 2 has neither and is not, and index 3 has both and is not.
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        std::optional<std::string> name;
        std::optional<std::string> label;
        // The quotes and the trailing backslash in the name force escaping; an unescaped backslash
        // would swallow the closing quote.
        if (i % 2 == 1)
            name = "Step \"" + std::to_string(i) + "\" \\";
        if (i % 3 == 0)
            label = "l" + std::to_string(i);
        const bool bypassed = i % 4 < 2;
        // The aggregate's order is name, label, device, bypassed, whereas the written order is
        // name, device, bypassed, label.
        copied.push_back({name, label, samples[i].device, bypassed});
        expected += std::string(i == 0 ? "" : ",") + R"({"name":)" + json_text(name) + R"(,"device":)" +
                    samples[i].stored_text + R"(,"bypassed":)" + (bypassed ? "true" : "false") +
                    R"(,"label":)" + json_text(label) + "}";
    }
    expected += "]}}}";
    std::string text = write_devices(copied);
    EXPECT_EQ(text, expected);
    // Comparing the devices after a byte check covers the other direction: nothing is trimmed or
    // clamped away from these samples on reading.
    auto back = read_devices(text);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, copied);
}

// A device kind without parameters is written as a bare string instead of an object, and absent
// texts are written as null, not left out.
TEST(Clipboard, WritesTheSmallestTexts)
{
    std::vector<CopiedDevice> one = {{std::nullopt, std::nullopt, Device(DeviceKind::to_stereo), true}};
    EXPECT_EQ(
        write_devices(one),
        R"({"corvane":{"format":14,"content":{"devices":[{"name":null,"device":"to_stereo","bypassed":true,)"
        R"("label":null}]}}})");
    // Writing an empty list succeeds, but reading it is refused with an error of its own, distinct
    // from foreign or malformed content.
    std::string none = write_devices({});
    EXPECT_EQ(none, R"({"corvane":{"format":14,"content":{"devices":[]}}})");
    auto read = read_devices(none);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), ClipboardError{ClipboardError::NoDevices{}});
    EXPECT_EQ(read.error().message(), "the clipboard content lists no devices");
}

// A copied infinity is written as null, so copying cannot fail; the paste then refuses that text.
TEST(Clipboard, NonFiniteValueCopiesButDoesNotPaste)
{
    // The member called gain in memory is stored under the key db.
    Device gain(DeviceKind::gain);
    std::get<clip::mixer::device::Gain>(gain.value()).gain = std::numeric_limits<float>::infinity();
    std::string text = write_devices(std::vector<CopiedDevice>{{std::nullopt, std::nullopt, gain, false}});
    EXPECT_EQ(text,
              R"({"corvane":{"format":14,"content":{"devices":[{"name":null,"device":{"gain":{"db":null}},)"
              R"("bypassed":false,"label":null}]}}})");
    // Column 86 is the last character of null: the envelope up to the content takes 34 columns,
    // the device list and name member bring it to 59, the keys down to db to 82, and null fills 83
    // to 86.
    EXPECT_EQ(outcome(text),
              "the clipboard content could not be read: invalid type: null, expected f32 at line 1 "
              "column 86");
}

constexpr const char* foreign = "the clipboard holds no Corvane content";
// Leaves out name and label, which may be absent; device and bypassed may not, as the malformed
// cases show.
constexpr std::string_view envelope_content = R"({"devices":[{"device":"to_stereo","bypassed":false}]})";

// Inserts the format as raw JSON, so callers can pass a string, an array or an out-of-range number
// as well as a plain integer.
std::string with_format(std::string_view format)
{
    return R"({"corvane":{"format":)" + std::string(format) + R"(,"content":)" +
           std::string(envelope_content) + "}}";
}

std::string other_format(std::string_view found)
{
    return "the clipboard content was copied from a Vessik that stores documents in format " +
           std::string(found) + ", not 14";
}

struct TextCase
{
    std::string text;
    std::string expected;
};

// Reading goes in stages. A probe looks for the corvane member and an integer format that fits 32
// unsigned bits, and skips over everything else; if it fails the text is foreign. A format other
// than 14 is then reported by number, and only format 14 has its content read as devices.
TEST(Clipboard, ProbeAndFormatCheck)
{
    const std::string content(envelope_content);
    // The order of the stages decides each row. 4294967295 fits and is reported as another format,
    // while 4294967296 does not fit and is foreign. Format 15 with content of an unknown shape
    // still reports 15, since the content only has to be well-formed JSON, and format 2 needs no
    // content at all. Cutting the text at 30 characters ends it inside the content key, so the
    // probe fails.
    const std::vector<TextCase> cases = {
        // Not ours at all.
        {"", foreign},
        {"   ", foreign},
        {"Copy this gain, please.", foreign},
        {"14", foreign},
        {"null", foreign},
        {"true", foreign},
        {R"("corvane")", foreign},
        {"[]", foreign},
        {"{}", foreign},
        {R"({"Corvane":{"format":14}})", foreign},
        {R"({"other":{"format":14,"content":)" + content + "}}", foreign},
        {R"({"corvane":14})", foreign},
        {R"({"corvane":null})", foreign},
        {R"({"corvane":{}})", foreign},
        {R"({"corvane":{"content":)" + content + "}}", foreign},
        {R"({"corvane":{"format":14},"corvane":{"format":14}})", foreign},
        {R"({"corvane":{"format":14,"format":14,"content":)" + content + "}}", foreign},
        {with_format("14") + " x", foreign},
        {with_format("14") + "}", foreign},
        {with_format("14").substr(0, 30), foreign},
        {R"({"corvane":{"format":14,"content":[}})", foreign},
        // Formats of every JSON kind and past the u32 edges.
        {with_format(R"("14")"), foreign},
        {with_format("14.0"), foreign},
        {with_format("14.5"), foreign},
        {with_format("1.4e1"), foreign},
        {with_format("-1"), foreign},
        {with_format("4294967296"), foreign},
        {with_format("18446744073709551616"), foreign},
        {with_format("true"), foreign},
        {with_format("null"), foreign},
        {with_format("[14]"), foreign},
        {with_format(R"({"v":14})"), foreign},
        // The probe's array form takes one element only.
        {"[[14," + content + "]]", foreign},
        {R"({"corvane":[14,)" + content + "]}", foreign},
        // Content the probe cannot skip.
        {R"({"corvane":{"format":14,"content":{"devices":[{"device":"to_stereo","bypassed":false},]}}})",
         foreign},
        // Other versions, whatever their content holds.
        {with_format("13"), other_format("13")},
        {with_format("15"), other_format("15")},
        {with_format("0"), other_format("0")},
        {with_format("-0"), other_format("0")},
        {with_format("4294967295"), other_format("4294967295")},
        {R"({"corvane":{"format":15,"content":[1,{"devices":"later"}]}})", other_format("15")},
        {R"({"corvane":{"format":2}})", other_format("2")},
        {"[[13]]", other_format("13")},
        // Ours: extra members at each level, array forms, whitespace and pretty printing.
        {with_format("14"), "ok 1"},
        {R"({"before":[1,{"x":null}],"corvane":{"note":"hi","content":)" + content +
             R"(,"format":14,"after":{}},"end":false})",
         "ok 1"},
        {R"([{"format":14,"content":)" + content + "}]", "ok 1"},
        {" \n\t" + with_format("14") + "\r\n ", "ok 1"},
        {"{\n  \"corvane\": {\n    \"format\": 14,\n    \"content\": {\n      \"devices\": [\n        {\n"
         "          \"name\": \" Wide \",\n          \"device\": \"to_stereo\",\n          \"bypassed\": "
         "true,\n"
         "          \"label\": null\n        }\n      ]\n    }\n  }\n}\n",
         "ok 1"},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(outcome(c.text), c.expected);
    }
    // The message checks above cannot tell how the number is held; this one pins it as the value
    // 13 inside the OtherFormat alternative.
    auto other = read_devices(with_format("13"));
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error(), ClipboardError{ClipboardError::OtherFormat{13}});
    auto none = read_devices("");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), ClipboardError{ClipboardError::Foreign{}});
}

// The text before the content is 34 characters long: 11 up to the corvane value, 13 for the format
// with its comma and 10 for the content key. The content's first character is therefore column 35,
// and changing this envelope means changing content_offset with it.
std::string with_content(std::string_view content)
{
    return R"({"corvane":{"format":14,"content":)" + std::string(content) + "}}";
}

// The content's place in with_content's text.
constexpr int content_offset = 34;

// All these texts pass the probe, because they are well-formed and carry format 14, and then fail
// while the content is read. The content must be an object whose single member is devices, and a
// device given as an array needs all four elements, although the object form may omit name and
// label.
TEST(Clipboard, MalformedEnvelopes)
{
    struct Case
    {
        std::string content;
        std::string error;
        // Counted within the content alone, from 1, so that a row can be checked without counting
        // the envelope.
        int column;
    };
    // A missing field is placed at the closing brace of its object: in the first such row the list
    // opens at column 12 and the 12-character device object ends at 24. A refused map or array is
    // placed one column before it opens, hence 11 for the devices object.
    const std::vector<Case> cases = {
        {"5", "expected value", 1},
        {"null", "expected value", 1},
        {"[]", "expected value", 1},
        {"{}", "expected value", 2},
        {R"({"devices":[],"more":1})", "expected value", 14},
        {R"({"others":[]})", "unknown variant `others`, expected `devices`", 9},
        {R"("devices")", "invalid type: unit variant, expected newtype variant", 9},
        {R"({"devices":{}})", "invalid type: map, expected a sequence", 11},
        {R"({"devices":null})", "invalid type: null, expected a sequence", 15},
        {R"({"devices":"to_stereo"})", "invalid type: string \"to_stereo\", expected a sequence", 22},
        {R"({"devices":[5]})", "invalid type: integer `5`, expected struct StoredDevice", 13},
        {R"({"devices":[{"name":"a"}]})", "missing field `device`", 24},
        {R"({"devices":[{"bypassed":true,"name":"a"}]})", "missing field `device`", 40},
        {R"({"devices":[{"device":"to_stereo"}]})", "missing field `bypassed`", 34},
        {R"({"devices":[[null,"to_stereo",false]]})",
         "invalid length 3, expected struct StoredDevice with 4 elements", 36},
        {R"({"devices":[[null,"to_stereo",false,null,1]]})", "trailing characters", 42},
        {R"({"devices":[{"device":"to_stereo","bypassed":"yes"}]})",
         "invalid type: string \"yes\", expected a boolean", 50},
        {R"({"devices":[{"device":"to_stereo","bypassed":false,"name":5}]})",
         "invalid type: integer `5`, expected a string", 59},
        {R"({"devices":[{"device":"to_stereo","bypassed":false,"label":"a","label":"b"}]})",
         "duplicate field `label`", 70},
        {R"({"devices":[{"device":"to_stereo","bypassed":false},{"device":"gain","bypassed":false}]})",
         "invalid type: unit variant, expected struct variant", 68},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        // For the devices object the row's 11 becomes column 45 in the full text.
        EXPECT_EQ(outcome(with_content(c.content)), "the clipboard content could not be read: " + c.error +
                                                        " at line 1 column " +
                                                        std::to_string(content_offset + c.column));
    }
    // The probe needs only the format, so a missing content surfaces here as malformed and not as
    // foreign. Column 24 is the brace closing the inner object.
    EXPECT_EQ(outcome(R"({"corvane":{"format":14}})"),
              "the clipboard content could not be read: missing field `content` at line 1 column 24");
    // The array form takes the same path: the probe accepts one element, then the full read wants
    // two.
    EXPECT_EQ(outcome("[[14]]"), "the clipboard content could not be read: invalid length 1, expected struct "
                                 "Envelope with 2 elements at line 1 column 5");
    // With a bare number where the envelope belongs there is no format to find, so these stay
    // foreign.
    EXPECT_EQ(outcome(R"({"corvane":5})"), foreign);
    EXPECT_EQ(outcome("[5]"), foreign);
    auto malformed = read_devices(with_content("5"));
    ASSERT_FALSE(malformed.ok());
    EXPECT_EQ(malformed.error(),
              ClipboardError{ClipboardError::Malformed{base::Error{"expected value at line 1 column 35"}}});
}

// The place ending a reader's message, and the message without it.
std::pair<std::string, int> split_place(const std::string& message)
{
    // Searching from the end matters because a message can quote input text that might itself
    // contain the same words.
    auto at = message.rfind(" at line 1 column ");
    // A message without a place yields -1, which no real column equals, so the later column checks
    // fail instead of passing by chance.
    if (at == std::string::npos)
        return {message, -1};
    // 18 is the length of the searched phrase, spaces included; what follows it is just the column
    // number.
    return {message.substr(0, at), std::stoi(message.substr(at + 18))};
}

// Puts each row's device text into both a clip file's channel and a clipboard envelope, and
// requires the two readers to agree on acceptance, message and place. A device rule added to only
// one of them fails here.
TEST(Clipboard, DevicesReadAsInAClipFile)
{
    // These 56 characters come before the device, so an error at column 5 of the row is expected
    // at column 61 of the pasted text.
    const std::string prefix = R"({"corvane":{"format":14,"content":{"devices":[{"device":)";
    // A channel of a clip file's mixer, holding one step whose device is the row's.
    constexpr std::string_view step_prefix =
        R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":null,"input_type":"notes","steps":[)"
        R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c9","kind":{"device":)";
    for (const corvane_test::DeviceRefusal& row : corvane_test::device_refusals)
    {
        SCOPED_TRACE(row.device);
        // The tail closes the kind, then the step, the step list and the channel, matching what
        // step_prefix leaves open.
        auto in_file = base::json::read_text<storage::records::ChannelV14>(
            std::string(step_prefix) + row.device + R"(},"bypassed":false}]})");
        auto pasted = read_devices(prefix + row.device + R"(,"bypassed":false}]}}})");
        // An ASSERT leaves the whole test, so the first disagreement ends the loop and the trace
        // names its row. It also guards the lines below, which read the error of both results.
        ASSERT_EQ(in_file.ok(), pasted.ok());
        if (in_file.ok())
        {
            ASSERT_EQ(pasted->size(), 1u);
            continue;
        }
        // Text that is not well-formed JSON fails the probe before any device is read.
        if (!base::json::parse_value(row.device).ok())
        {
            EXPECT_EQ(pasted.error(), ClipboardError{ClipboardError::Foreign{}});
            continue;
        }
        auto [file_message, file_column] = split_place(in_file.error().message);
        // Checked before std::get, which would throw on any other alternative and hide which error
        // came back.
        ASSERT_TRUE(std::holds_alternative<ClipboardError::Malformed>(pasted.error().value));
        auto [paste_message, paste_column] =
            split_place(std::get<ClipboardError::Malformed>(pasted.error().value).error.message);
        EXPECT_EQ(paste_message, file_message);
        // The two texts differ only in what surrounds the device, so after taking off each prefix
        // both columns must come down to the row's own.
        EXPECT_EQ(file_column, static_cast<int>(step_prefix.size()) + row.column);
        EXPECT_EQ(paste_column, static_cast<int>(prefix.size()) + row.column);
    }
}

// Pasting repairs instead of refusing: texts lose surrounding Unicode whitespace, a text with
// nothing left becomes absent, and parameters outside their range move to the nearest limit.
// Whitespace inside a text stays, as in "soft knee".
TEST(Clipboard, PasteTrimsTextsAndClampsDevices)
{
    // U+3000, U+00A0, U+2029 and ASCII whitespace around the words.
    std::string text = with_content(
        R"({"devices":[{"name":"\u3000 Echo\u00a0","device":{"delay":{"delay_ms":1e9,"feedback_percent":-1e39,)"
        R"("mix_percent":50}},"bypassed":true,"label":"\t\n\u2029"},)"
        R"({"name":" \u2029 ","device":{"compressor":{"threshold_db":-1000,"compression_percent":50,)"
        R"("attack_ms":10,"release_ms":100,"knee_db":6,"makeup_db":0}},"bypassed":false,"label":" soft knee "},)"
        R"({"name":"","device":{"pan":[7]},"bypassed":false,"label":""}]})");
    auto devices = read_devices(text);
    ASSERT_TRUE(devices.ok()) << devices.error().message();
    ASSERT_EQ(devices->size(), 3u);
    const CopiedDevice& delay = (*devices)[0];
    EXPECT_EQ(delay.name, "Echo");
    EXPECT_EQ(delay.label, std::nullopt);
    EXPECT_TRUE(delay.bypassed);
    // The delay of 1e9 comes down to 2000 and the feedback of -1e39, beyond what a float can hold,
    // comes up to 0; the mix of 50 is in range and stays.
    EXPECT_EQ(delay.device, Device(clip::mixer::device::Delay{2000.0f, 0.0f, 50.0f}));
    const CopiedDevice& compressor = (*devices)[1];
    EXPECT_EQ(compressor.name, std::nullopt);
    EXPECT_EQ(compressor.label, "soft knee");
    EXPECT_FALSE(compressor.bypassed);
    // The parameter id is threshold, while the stored key is threshold_db; -1000 is raised to -60.
    EXPECT_EQ(compressor.device.param_value(DeviceParamId::checked("threshold")),
              ScalarValue::decimal(-60.0f));
    const CopiedDevice& pan = (*devices)[2];
    EXPECT_EQ(pan.name, std::nullopt);
    EXPECT_EQ(pan.label, std::nullopt);
    // The device uses the array form for its one parameter, and 7 is clamped just as in the object
    // form.
    EXPECT_EQ(pan.device, Device(clip::mixer::device::Pan{1.0f}));
}

// Calls the helper directly with a failed write, because an infinite value does not produce one:
// it is written as null. EXPECT_DEATH runs the statement in a child process and matches the text
// against its standard error.
TEST(ClipboardDeathTest, AWriterRefusalStops)
{
    EXPECT_DEATH(detail::written_or_stop(base::fail_message("number is not finite")),
                 "clipboard content serializes");
}

} // namespace document_storage_clipboard_clipboard_test
