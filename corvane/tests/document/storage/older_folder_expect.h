/*
 * Builds the record that a fixture folder should give and compares one version's read from disk
 * with it. The templates take the version's own record types through decltype, so one set of
 * fixture texts serves them all, and the version number picks the form of each text.
 * expect_older_fixture ties it together: it builds the expected document, reads the folder with
 * the same meta and compares the two.
 */
#pragma once
// The stored document each fixture folder should read into, built from the fixture's value texts by the
// nested records' own readers, and the check of one version's read against it. One test thread.

#include "base/src/json/io.h"
#include "corvane/src/document/storage/older_folders.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane_test
{

// A text that doesn't parse is a non-fatal failure and gives an empty T, so the caller goes on and
// may report further mismatches that follow from it.
template <class T> T parse_older(const std::string& text)
{
    auto read = base::json::read_text<T>(text);
    EXPECT_TRUE(read) << text << ": " << read.error().message;
    return read ? std::move(*read) : T{};
}

// Ids are read through their JSON form too, so the bare id text has to be put in quotes first.
template <class Id> Id older_id(const std::string& text)
{
    return parse_older<Id>("\"" + text + "\"");
}

// Each text is parsed as the type of the member it fills, so a text in another version's form
// shows up as a parse failure.
template <class Clip> Clip expected_older_clip(const OlderClipTexts& texts)
{
    Clip clip;
    clip.core = parse_older<decltype(clip.core)>(texts.core);
    clip.core_input_values = parse_older<decltype(clip.core_input_values)>(texts.core_input_values);
    clip.instances = parse_older<decltype(clip.instances)>(texts.instances);
    // Some versions' clips hold a patch, the others separate inputs and modulators. The texts
    // carry both forms, and the branch for members that Clip lacks is never compiled.
    if constexpr (requires { clip.patch; })
        clip.patch = parse_older<decltype(clip.patch)>(texts.patch);
    else
    {
        clip.inputs = parse_older<decltype(clip.inputs)>(texts.inputs);
        clip.modulators = parse_older<decltype(clip.modulators)>(texts.modulators);
    }
    clip.mixer = parse_older<decltype(clip.mixer)>(texts.mixer);
    clip.connections = parse_older<decltype(clip.connections)>(texts.connections);
    return clip;
}

// Clip A named, coloured and public; clip B unnamed, in the folder.
template <class Document> Document expected_older_document(int version, decltype(Document::meta) meta)
{
    using Clip = typename decltype(Document::clips)::mapped_type;
    Document document;
    document.meta = std::move(meta);
    Clip a = expected_older_clip<Clip>(older_texts_a(version));
    a.name = "Kick";
    a.color = 3;
    a.is_public = true;
    Clip b = expected_older_clip<Clip>(older_texts_b(version));
    // The name stays at its default, which is what an unnamed clip should read as.
    b.color = 7;
    document.clips.emplace(older_id<corvane::document::ClipId>(older_clip_a), std::move(a));
    document.clips.emplace(older_id<corvane::document::ClipId>(older_clip_b), std::move(b));
    document.clip_tree = parse_older<decltype(document.clip_tree)>(older_tree_text(version));
    document.assets = parse_older<decltype(document.assets)>(older_assets_text(version));
    return document;
}

// Compared member by member, so that a failure names the member.
template <class Document, class Meta>
void expect_older_fixture(int version,
                          base::Result<corvane::document::storage::records::StoredDocument,
                                       corvane::document::storage::DocumentLoadError> (*read)(
                              const corvane::document::storage::BundleFileReader&, Meta),
                          Meta meta)
{
    SCOPED_TRACE("version " + std::to_string(version));
    // The meta is copied here and passed to the reader below, so comparing the two checks that the
    // reader hands it on unchanged.
    const Document expected = expected_older_document<Document>(version, meta);
    const corvane::document::storage::FolderReader folder(older_folder_path(version));
    auto document = read(folder, meta);
    ASSERT_TRUE(document) << document.error().message();
    // Null when the reader returned another version's record; the fatal check below stops before
    // the comparisons would use it.
    const Document* read_document = std::get_if<Document>(&*document);
    ASSERT_NE(read_document, nullptr);
    EXPECT_TRUE(read_document->meta == expected.meta);
    EXPECT_EQ(read_document->clips.size(), 2U);
    EXPECT_TRUE(read_document->clips == expected.clips);
    EXPECT_TRUE(read_document->clip_tree == expected.clip_tree);
    EXPECT_TRUE(read_document->assets == expected.assets);
}

inline corvane::document::storage::records::DocumentMetaV2 older_meta_v2(int version)
{
    return {"Fixture " + std::to_string(version), {"Ann"}, 44100};
}

// The values are given by position, with the id first and the description before the sample rate.
inline corvane::document::storage::records::DocumentMetaV11 older_meta_v11(int version)
{
    return {older_id<base::Uuid>("dd000000-0000-4000-8000-000000000001"),
            "Fixture " + std::to_string(version),
            {"Ann"},
            "Two clips",
            44100};
}

} // namespace corvane_test
