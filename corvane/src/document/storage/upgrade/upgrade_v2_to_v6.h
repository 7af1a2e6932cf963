#pragma once
// The upgrade steps of stored documents from version 2 to version 6, each taking one version's document and
// returning the next one's: audio cores gain their load mode (2 to 3), connections their bases (3 to 4),
// parameters are named instead of numbered (4 to 5), instruments become subtractive synthesisers (5 to 6).
// Clips are converted one after another in identifier order, each only from its own records; header, tree
// and assets move over unchanged. None fails or logs. Records are moved on, never copied. The caller's
// thread; no state.

namespace corvane::document::storage::records
{
struct StoredDocumentV2;
struct StoredDocumentV3;
struct StoredDocumentV4;
struct StoredDocumentV5;
struct StoredDocumentV6;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// Audio cores are loaded whole into memory.
records::StoredDocumentV3 upgrade_v2_to_v3(records::StoredDocumentV2 document);
// Connections gain an empty list of bases.
records::StoredDocumentV4 upgrade_v3_to_v4(records::StoredDocumentV3 document);
// Device and modulator parameters in the connections' paths are named from the clip's own mixer and patch
// (the index in decimal digits when nothing names it); filters gain the low-pass mode, random modulators a
// seed from their id, and the connections' lists become maps in which a later pair replaces an earlier one.
records::StoredDocumentV5 upgrade_v4_to_v5(records::StoredDocumentV4 document);
// Compressor ratios become percentages and instruments subtractive synthesisers; paths to a compressor's
// ratio are renamed and the depths of modulations of a filter's cutoff rescaled to the new unit.
records::StoredDocumentV6 upgrade_v5_to_v6(records::StoredDocumentV5 document);

} // namespace corvane::document::storage::upgrade
