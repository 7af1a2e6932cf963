// The formatted stops of the operator port queries. Compile side; allocation-free like every stop.

#include "tarnel/src/ops/messages.h"

#include "base/src/stop.h"

namespace tarnel::ops::messages
{

namespace
{

// The precision of "%.*s" is an int, hence the cast. A string_view need not end in a null
// character, so each view is printed with its length beside its data.
int length(std::string_view text) noexcept
{
    return static_cast<int>(text.size());
}

} // namespace

// For kind "Add" and index 5 this prints "Add has no input at index 5". The cast matches %llu,
// since std::uint64_t may be unsigned long.
void stop_no_input(std::string_view kind, std::uint64_t index) noexcept
{
    base::fatal_stopf("%.*s%.*s%llu", length(kind), kind.data(), length(has_no_input_at_index),
                      has_no_input_at_index.data(), static_cast<unsigned long long>(index));
}

void stop_no_output(std::string_view kind, std::uint64_t index) noexcept
{
    base::fatal_stopf("%.*s%.*s%llu", length(kind), kind.data(), length(has_no_output_at_index),
                      has_no_output_at_index.data(), static_cast<unsigned long long>(index));
}

void stop_with_index(std::string_view text, std::uint64_t index) noexcept
{
    base::fatal_stopf("%.*s%llu", length(text), text.data(), static_cast<unsigned long long>(index));
}

} // namespace tarnel::ops::messages
