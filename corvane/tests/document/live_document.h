#pragma once
// A live document holding every kind of core, device, modulation target, source and mapping, route and tree
// shape, with fixed identifiers and texts that reading keeps as they are, and the same document with every
// hash map rebuilt in another insertion order and bucket count.

#include "corvane/src/document/document.h"

#include <cstdint>

namespace corvane_test
{

corvane::document::Document every_variant_document();

// Every hash map of the document and of its clips, instances, inputs, modulators and mixers emptied and
// filled again in an order drawn from `seed`, with a bucket count drawn from it too. The document stays
// equal; only the maps' iteration orders change.
void reinsert_hash_maps(corvane::document::Document& document, std::uint32_t seed);

} // namespace corvane_test
