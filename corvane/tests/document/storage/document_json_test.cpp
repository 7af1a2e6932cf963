/*
 * Checks how a stored document is opened: `read_document_json` parses the text and settles the
 * format version, then a header reader takes its fields from the parsed value. The tests mostly
 * run tables of a JSON text and the exact string it must give, so a reworded error message fails
 * here. Version tests read from a `FakeFolder`; the header tables parse their text directly.
 */
#include "corvane/src/document/storage/document_json.h"

#include "corvane/src/document/storage/records/document_meta.h"
#include "corvane/tests/document/storage/fake_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace document_storage_document_json_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::FakeFolder;

// Turns success and failure alike into one string, so a table row needs a single expected value:
// "version 13" for a good read, the message of the error otherwise.
std::string version_outcome(const std::string& text)
{
    FakeFolder folder;
    folder.add("document.json", text);
    auto read = read_document_json(folder);
    return read.ok() ? "version " + std::to_string(read->version) : read.error().message();
}

// A version counts when it is written as an integer, is at least 1 and fits in 32 bits: 4294967295
// is still reported as newer, one more is not recognized. 14.0 and 1e1 are refused for their
// spelling, though both are whole numbers. Of two `version` members the last is used, so 14
// followed by 2 gives version 2.
TEST(DocumentJson, VersionIsAnUnsignedIntegerFromOneToTheCurrentVersion)
{
    const std::string none = "Document has no recognized integer `version` field";
    // The 14 in the message is the current version; it has to change together with the rows for 14
    // and 15.
    const auto newer = [](const std::string& found)
    {
        return "Document format version " + found +
               " is newer than the supported version 14; update your Corvane runtime";
    };
    const struct
    {
        std::string text;
        // Syntax errors win over a good version: `{"version":14,}` fails at its closing brace, the
        // 15th character.
        std::string outcome;
    } cases[] = {
        {R"({"version":14,"document":{}})", "version 14"},
        {R"({"document":null,"version":1})", "version 1"},
        {"  {\"version\" : 13}\n\n", "version 13"},
        {R"({"version":14,"version":2})", "version 2"},
        {R"({"version":"14"})", none},
        {R"({"version":14.0})", none},
        {R"({"version":1e1})", none},
        {R"({"version":1E1})", none},
        {R"({"version":-1})", none},
        {R"({"version":-0})", none},
        {R"({"version":0})", none},
        {R"({"version":null})", none},
        {R"({"version":[14]})", none},
        {R"({"Version":14})", none},
        {R"({"version ":14})", none},
        {R"({})", none},
        {R"([14])", none},
        {R"(14)", none},
        {R"({"version":15})", newer("15")},
        {R"({"version":4294967295})", newer("4294967295")},
        {R"({"version":4294967296})", none},
        {R"({"version":18446744073709551615})", none},
        {R"({"version":18446744073709551616})", none},
        // The version comes first: a newer folder is refused as newer whatever its header holds.
        {R"({"version":15,"document":"nonsense"})", newer("15")},
        {"", "Deserializing `document.json` failed: EOF while parsing a value at line 1 column 0"},
        {R"({"version":14} {})",
         "Deserializing `document.json` failed: trailing characters at line 1 column 16"},
        {R"({"version":14,})", "Deserializing `document.json` failed: trailing comma at line 1 column 15"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(version_outcome(c.text), c.outcome);
    }
    // A folder without the file gives an `Open` error, while the empty text above is opened and
    // fails in parsing.
    FakeFolder empty;
    auto missing = read_document_json(empty);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              (DocumentLoadError{DocumentLoadError::Open{"document.json", corvane_test::not_found_error()}}));
}

// The value kept beside the version is the whole top-level object, as the header reader looks up
// `document` in it. The reader does not look at `version`: the text says 5 and the version 2
// reader still takes it, so the caller has to pick the right one.
TEST(DocumentJson, TheValueIsKeptForTheHeader)
{
    FakeFolder folder;
    folder.add(
        "document.json",
        R"({"version":5,"generator":{"name":"x"},"document":{"name":"Song","authors":["A"],"sample_rate":44100}})");
    auto read = read_document_json(folder);
    ASSERT_TRUE(read.ok()) << read.error().message();
    auto header = read_document_meta_v2(read->value);
    ASSERT_TRUE(header.ok()) << header.error().message();
    EXPECT_EQ(*header, (DocumentMetaV2{"Song", {"A"}, 44100}));
}

// The quotes are part of the text, so it can be spliced into JSON as a string.
const std::string id = R"("dd000000-0000-4000-8000-000000000001")";

TEST(DocumentHeader, ReadsObjectAndArrayFormsSkippingUnknownMembers)
{
    // `description` is unknown in version 2, so its number is skipped unchecked. `name` is written
    // twice and the later one is kept.
    auto v2 = base::json::parse_value(
        R"({"document":{"id":1,"sample_rate":48000,"authors":[],"name":"old","description":7,"name":"new"}})");
    ASSERT_TRUE(v2.ok());
    auto meta_v2 = read_document_meta_v2(*v2);
    ASSERT_TRUE(meta_v2.ok()) << meta_v2.error().message();
    EXPECT_EQ(*meta_v2, (DocumentMetaV2{"new", {}, 48000}));

    // In the array form position stands for the name: id, name, authors, description, sample rate.
    auto v11 = base::json::parse_value(R"({"document":[)" + id + R"(,"N",["a","b"],"",0]})");
    ASSERT_TRUE(v11.ok());
    auto meta_v11 = read_document_meta_v11(*v11);
    ASSERT_TRUE(meta_v11.ok()) << meta_v11.error().message();
    EXPECT_EQ(meta_v11->id.to_string(), "dd000000-0000-4000-8000-000000000001");
    EXPECT_EQ(meta_v11->authors, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(meta_v11->sample_rate, 0u);

    // 97.5 is exact in binary, so it can be compared with `97.5f` without a tolerance.
    auto v13 = base::json::parse_value(
        R"({"document":{"context_values":{"tempo":{"decimal":97.5}},"id":)" + id +
        R"(,"name":"N","authors":[],"description":"d","sample_rate":4294967295,"extra":[{}]}})");
    ASSERT_TRUE(v13.ok());
    auto meta_v13 = read_document_meta_v13(*v13);
    ASSERT_TRUE(meta_v13.ok()) << meta_v13.error().message();
    EXPECT_EQ(meta_v13->sample_rate, 4294967295u);
    EXPECT_EQ(meta_v13->context_values.at(ContextKindV11::tempo), InputValueV8(97.5f));

    // Reading the nested value alone must give the same map as reading it within the header.
    auto values = read_context_values_v13(v13->member("document").member("context_values"));
    ASSERT_TRUE(values.ok()) << values.error().message;
    EXPECT_EQ(*values, meta_v13->context_values);
}

// The readers work on a value that is already parsed, so unlike a syntax error the message ends
// with the bare reason, without line or column.
TEST(DocumentHeader, RefusalsAreDeserializeForDocumentJsonWithoutPosition)
{
    const std::string prefix = "Deserializing `document.json` failed: ";
    const struct
    {
        // Picks the reader: 2 and 11 have their own branch, anything else goes to version 13.
        int version;
        std::string document;
        std::string error;
    } cases[] = {
        {2, R"({"authors":[],"sample_rate":1})", "missing field `name`"},
        {2, R"({"name":"n","sample_rate":1})", "missing field `authors`"},
        {2, R"({"name":"n","authors":[]})", "missing field `sample_rate`"},
        {2, R"(["n",[]])", "invalid length 2, expected struct DocumentMetaV2 with 3 elements"},
        {2, R"({"name":"n","authors":"A","sample_rate":1})",
         "invalid type: string \"A\", expected a sequence"},
        {2, R"({"name":"n","authors":[],"sample_rate":44100.0})",
         "invalid type: floating point `44100.0`, expected u32"},
        {2, R"({"name":"n","authors":[],"sample_rate":-1})", "invalid value: integer `-1`, expected u32"},
        {2, R"({"name":"n","authors":[],"sample_rate":4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {2, R"({"name":null,"authors":[],"sample_rate":1})", "invalid type: null, expected a string"},
        {2, "null", "invalid type: null, expected struct DocumentMetaV2"},
        {11, R"({"name":"n","authors":[],"description":"","sample_rate":1})", "missing field `id`"},
        {11, R"({"id":)" + id + R"(,"name":"n","authors":[],"sample_rate":1})",
         "missing field `description`"},
        {11, R"({"id":"x","name":"n","authors":[],"description":"","sample_rate":1})",
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `x` at 1"},
        {13, R"({"id":)" + id + R"(,"name":"n","authors":[],"description":"","sample_rate":1})",
         "missing field `context_values`"},
        {13,
         R"({"id":)" + id +
             R"(,"name":"n","authors":[],"description":"","sample_rate":1,"context_values":{"tempo":{"decimal":"x"}}})",
         "invalid type: string \"x\", expected f32"},
        {13, "7", "invalid type: integer `7`, expected struct DocumentMetaV13"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        auto tree =
            base::json::parse_value(c.document == "absent" ? "{}" : R"({"document":)" + c.document + "}");
        // Stops a row whose text is not JSON, which would otherwise be read from a failed result.
        ASSERT_TRUE(tree.ok()) << tree.error().message;
        // An accepted row yields "ok", which cannot equal a prefixed message and so fails.
        std::string outcome;
        if (c.version == 2)
        {
            auto header = read_document_meta_v2(*tree);
            outcome = header.ok() ? "ok" : header.error().message();
        }
        else if (c.version == 11)
        {
            auto header = read_document_meta_v11(*tree);
            outcome = header.ok() ? "ok" : header.error().message();
        }
        else
        {
            auto header = read_document_meta_v13(*tree);
            outcome = header.ok() ? "ok" : header.error().message();
        }
        EXPECT_EQ(outcome, prefix + c.error);
    }
    // An absent "document" reads as null.
    auto without = base::json::parse_value(R"({"version":13})");
    ASSERT_TRUE(without.ok());
    auto header = read_document_meta_v13(*without);
    ASSERT_FALSE(header.ok());
    // Compares the error as a whole, so its kind and file name count as well as the text.
    EXPECT_EQ(header.error(),
              (DocumentLoadError{DocumentLoadError::Deserialize{
                  "document.json", base::Error{"invalid type: null, expected struct DocumentMetaV13"}}}));
}

} // namespace document_storage_document_json_test
