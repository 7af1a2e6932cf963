#pragma once
// Deep equality of two documents for tests: on a difference, the message names where the two first part
// (a header field, an asset, the tree, or a clip and the part of it that differs), so that a failed round
// trip says what was lost.

#include "corvane/src/document/document.h"

#include <gtest/gtest.h>

namespace corvane_test
{

testing::AssertionResult documents_equal(const corvane::document::Document& expected,
                                         const corvane::document::Document& actual);

} // namespace corvane_test
