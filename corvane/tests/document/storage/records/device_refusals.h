/*
 * Holds a constant table whose rows pair one device's JSON text with the error it must give in two
 * generations of the record. The messages stop short of the place because the device sits inside a
 * longer text: a test adds the length of whatever precedes the device to the column and appends
 * the sum. Apart from the row that only version 9 refuses, the two messages differ at most in the
 * list of variants or in the record name they quote.
 */
#pragma once
// Device texts that a stored step refuses, with the message and place for the current and the version-9
// device records; shared by the records' tests and the clipboard's, which must refuse them alike.

namespace corvane_test
{

// One column serves both messages, so a text that stops the two records at different characters
// does not fit in a row.
struct DeviceRefusal
{
    // The device's value alone, without the step around it, so that each user can wrap it in its
    // own text.
    const char* device;
    // Without the place; none where the record takes the device.
    const char* v14;
    // Set in every row, unlike the message above: the test joins the place to it with no check for
    // null.
    const char* v9;
    // Where the error stands, counted in the device's own text.
    int column;
};

// A column names the last character taken before the error. `{"to_stereo":{}}` stops at 13, on the
// colon, since the opening brace is not yet taken, while `{"to_stereo":1}` stops at 14, on the
// digit. Too many array values give `trailing characters` at the extra one, too few give `invalid
// length` at the closing bracket. A missing field is reported at the closing brace, and the first
// one in declaration order is named.
inline const DeviceRefusal device_refusals[] = {
    {R"({"Gain":{"db":0}})",
     "unknown variant `Gain`, expected one of `gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, "
     "`pan`, `tremolo`, `distortion`, `bitcrusher`, `to_stereo`, `subtractive`",
     "unknown variant `Gain`, expected one of `gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, "
     "`pan`, `tremolo`, `distortion`, `to_stereo`, `subtractive`",
     7},
    {R"({"bitcrusher":[8,8000,100]})", nullptr,
     "unknown variant `bitcrusher`, expected one of `gain`, `compressor`, `filter`, `delay`, `chorus`, "
     "`flanger`, `pan`, `tremolo`, `distortion`, `to_stereo`, `subtractive`",
     13},
    {R"("gain")", "invalid type: unit variant, expected struct variant",
     "invalid type: unit variant, expected struct variant", 6},
    {R"("distortion")", "invalid type: unit variant, expected struct variant",
     "invalid type: unit variant, expected struct variant", 12},
    {R"({"to_stereo":{}})", "invalid type: map, expected unit", "invalid type: map, expected unit", 13},
    {R"({"to_stereo":1})", "invalid type: integer `1`, expected unit",
     "invalid type: integer `1`, expected unit", 14},
    {R"({"gain":{"db":0},"pan":{"pan":0}})", "expected value", "expected value", 17},
    {R"({})", "expected value", "expected value", 2},
    {R"(7)", "expected value", "expected value", 1},
    {R"({"gain":[]})", "invalid length 0, expected struct variant DeviceV14::Gain with 1 element",
     "invalid length 0, expected struct variant DeviceV9::Gain with 1 element", 10},
    {R"({"gain":[-6,1]})", "trailing characters", "trailing characters", 13},
    {R"({"gain":[-6,]})", "trailing comma", "trailing comma", 13},
    {R"({"chorus":[1,2,3]})", "invalid length 3, expected struct variant DeviceV14::Chorus with 4 elements",
     "invalid length 3, expected struct variant DeviceV9::Chorus with 4 elements", 17},
    {R"({"subtractive":[]})",
     "invalid length 0, expected struct variant DeviceV14::Subtractive with 15 elements",
     "invalid length 0, expected struct variant DeviceV9::Subtractive with 15 elements", 17},
    {R"({"gain":5})", "invalid type: integer `5`, expected struct variant DeviceV14::Gain",
     "invalid type: integer `5`, expected struct variant DeviceV9::Gain", 9},
    {R"({"compressor":{}})", "missing field `threshold_db`", "missing field `threshold_db`", 16},
    {R"({"compressor":{"makeup_db":1}})", "missing field `threshold_db`", "missing field `threshold_db`", 29},
    {R"({"chorus":{"delay_ms":1,"depth_percent":2,"rate_hz":3,"mix_percent":4}})", "missing field `depth_ms`",
     "missing field `depth_ms`", 70},
    {R"({"gain":{"db":1,"db":2}})", "duplicate field `db`", "duplicate field `db`", 20},
    {R"({"gain":{"db":"-6"}})", "invalid type: string \"-6\", expected f32",
     "invalid type: string \"-6\", expected f32", 18},
    {R"({"gain":{"db":null}})", "invalid type: null, expected f32", "invalid type: null, expected f32", 18},
    {R"({"filter":{"mode":"lowpass","cutoff_hz":1,"resonance":1}})",
     "unknown variant `lowpass`, expected one of `low_pass`, `high_pass`, `band_pass`, `notch`",
     "unknown variant `lowpass`, expected one of `low_pass`, `high_pass`, `band_pass`, `notch`", 27},
    {R"({"distortion":["fold",1,2,3,4]})",
     "unknown variant `fold`, expected one of `soft`, `gentle`, `hard`, `asymmetric`, `sine_fold`, "
     "`triangle_fold`",
     "unknown variant `fold`, expected one of `soft`, `gentle`, `hard`, `asymmetric`, `sine_fold`, "
     "`triangle_fold`",
     21},
};

} // namespace corvane_test
