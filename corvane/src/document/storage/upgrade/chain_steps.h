#pragma once
// The steps the upgrade chain does itself: version 1 to 2 (steps gain ids, device parameter paths name their
// step by id), 6 to 7 (the checked flat clip tree into folders), 12 to 13 (the default tempo, connections
// regrouped into modulations) and 13 to 14 (empty descriptions, devices renumbered). Each takes a document by
// value and moves its records on; none fails. The caller's thread; no state.

#include "corvane/src/document/storage/upgrade/id_source.h"

#include <string_view>

namespace corvane::document::storage::records
{
struct DocumentV1;
struct StoredDocumentV2;
struct StoredDocumentV6;
struct StoredDocumentV7;
struct StoredDocumentV12;
struct StoredDocumentV13;
struct StoredDocumentV14;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// The stop when the flat tree of a version-6 document fails the check that reading ran on it.
inline constexpr std::string_view unchecked_flat_tree = "reading checks every flat clip tree";

// Per clip in id order, every step of its mixer gets an id from `ids` (channels and steps in list order);
// a device parameter path names the id of the step at its (channel, position), or a further id from `ids`,
// naming no step, when the clip's mixer has no step there.
records::StoredDocumentV2 upgrade_v1_to_v2(records::DocumentV1 document, IdSource& ids);

// Stops with `unchecked_flat_tree` when the tree does not convert.
records::StoredDocumentV7 upgrade_v6_to_v7(records::StoredDocumentV6 document);

// The document's context values hold the tempo 120; each target of a clip's inputs or bases becomes one
// modulation holding its sources, its base, or both.
records::StoredDocumentV13 upgrade_v12_to_v13(records::StoredDocumentV12 document);

// Clips and their inputs get empty descriptions; mixers go through convert_stored_mixer_items.
records::StoredDocumentV14 upgrade_v13_to_v14(records::StoredDocumentV13 document);

} // namespace corvane::document::storage::upgrade
