#pragma once
// Forwards to the shared death-test pattern while files that include this path remain.

#include "base/testing/stop_pattern.h"

namespace tarnel_test
{

using vessik_testing::stop_pattern;

} // namespace tarnel_test
