#pragma once
// Requests written as JSON text for the request readers' tests, with $P, $C, $H, $S, $A, $I standing for a
// project's, a clip's, a channel's, a step's, an asset's and an input's id; parsed as the shell parses an
// argument (members ordered by key) or read as written (text order). Test thread.

#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/uuid_text.h"
#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace backend_test
{

inline constexpr std::string_view project_text = "9a0c1e2d-0000-4000-8000-000000000001";
inline constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000002";
inline constexpr std::string_view channel_text = "c4a1b2c3-0000-4000-8000-000000000003";
inline constexpr std::string_view step_text = "57a1b2c3-0000-4000-8000-000000000004";
inline constexpr std::string_view asset_text = "a55e7bc3-0000-4000-8000-000000000005";
inline constexpr std::string_view input_text = "17a1b2c3-0000-4000-8000-000000000006";

template <class Id> Id request_id(std::string_view text)
{
    auto uuid = base::json::parse_uuid(text);
    EXPECT_TRUE(uuid.ok()) << text;
    return Id{uuid.ok() ? *uuid : base::Uuid()};
}

inline std::string expand_ids(std::string_view text)
{
    static constexpr std::pair<char, std::string_view> ids[] = {
        {'P', project_text}, {'C', clip_text},  {'H', channel_text},
        {'S', step_text},    {'A', asset_text}, {'I', input_text},
    };
    std::string expanded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const std::string_view* id = nullptr;
        if (text[i] == '$' && i + 1 < text.size())
            for (const auto& [token, candidate] : ids)
                if (text[i + 1] == token)
                    id = &candidate;
        if (id == nullptr)
        {
            expanded += text[i];
            continue;
        }
        expanded += '"';
        expanded += *id;
        expanded += '"';
        ++i;
    }
    return expanded;
}

// As the shell hands an argument over: members in ascending key order.
inline base::json::Value parsed(std::string_view text)
{
    auto value = base::json::parse_value(expand_ids(text));
    if (!value.ok())
    {
        ADD_FAILURE() << "not JSON: " << text << ": " << value.error().message;
        return {};
    }
    return std::move(*value);
}

// Members in text order, as buffered content may hold them.
inline base::json::Value written(std::string_view text)
{
    return as_written(expand_ids(text));
}

// The reader's refusal of `text` (parsed), or "ok".
template <class Read> std::string refusal_of(Read read, std::string_view text)
{
    auto got = read(parsed(text));
    return got.ok() ? "ok" : got.error().message;
}

} // namespace backend_test
