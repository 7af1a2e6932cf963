// Listing the example projects.

#include "backend/src/query/example_projects.h"

#include "backend/src/protocol/path_text.h"
#include "backend/src/query/messages.h"

#include "base/src/log.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace backend::query
{

namespace
{

// Lists one folder in a single pass: each entry whose name fits becomes a path with its stem, and
// the collected examples are sorted by stem before they are returned. A failure to open the folder
// and a failure to step to the next entry go through the same helper, which logs the warning and
// builds the refusal.
constexpr std::string_view project_extension = "corvane";

using protocol::answer::ExampleProjectView;
using protocol::answer::QueryError;

// The example an entry names, if it names one.
std::optional<ExampleProjectView> example_of(const std::filesystem::path& path)
{
    const std::string name = path.filename().native();
    // The last dot decides: "a.b.corvane" gives the stem "a.b", while ".corvane" has its only dot
    // at 0 and is passed over.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || std::string_view(name).substr(dot + 1) != project_extension)
        return std::nullopt;
    return ExampleProjectView{path, protocol::path_text(std::filesystem::path(name.substr(0, dot)))};
}

QueryError listing_failed(const std::filesystem::path& folder, const std::error_code& error)
{
    const std::string reason = error.message();
    base::log::warn(messages::examples_log_target,
                    std::string(messages::examples_not_listed) + protocol::path_text(folder) +
                        std::string(messages::examples_not_listed_reason) + reason);
    return QueryError{QueryError::ExampleList{reason}};
}

} // namespace

base::Result<std::vector<ExampleProjectView>, QueryError>
list_example_projects(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return base::fail(listing_failed(folder, error));
    std::vector<ExampleProjectView> examples;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        if (error)
            return base::fail(listing_failed(folder, error));
        if (std::optional<ExampleProjectView> example = example_of(entries->path()))
            examples.push_back(std::move(*example));
    }
    // A failed increment turns the iterator into the end iterator, so a read error leaves the loop
    // just as the last entry does. Without this check a list cut short would be returned as
    // complete.
    if (error)
        return base::fail(listing_failed(folder, error));
    // Byte order, so that upper-case stems come before lower-case ones.
    std::stable_sort(examples.begin(), examples.end(),
                     [](const ExampleProjectView& a, const ExampleProjectView& b)
                     { return a.name < b.name; });
    return examples;
}

} // namespace backend::query
