#pragma once
// Early return on a failed step of a JSON read or write: the error passes up unchanged. Any thread.

#include "base/src/result.h"

// Evaluates `expr` (a base::Result) and returns its error from the enclosing function when it failed.
#define BASE_JSON_TRY(expr)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (auto base_json_result_ = (expr); !base_json_result_.ok())                                        \
            return ::base::fail(std::move(base_json_result_).error());                                       \
    } while (false)
