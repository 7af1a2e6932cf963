// The back end's mutation entry reaches the stores the back end itself holds.

#include "backend/src/vessik/vessik.h"

#include "backend/tests/state_thread/running_vessik.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vessik_vessik_mutate_test
{

namespace rq = backend::protocol::request;
namespace pm = backend::protocol::project_mutation;
using backend::mutation::MutationOutcome;

TEST(VessikMutate, EachScopeWritesTheBackEndsOwnStore)
{
    const backend_test::ScopedConfigFolder config;
    auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
    const std::unique_ptr<backend::vessik::Vessik> owned =
        backend::vessik::Vessik::create(backend_test::test_start_arguments(), std::move(sender));
    backend::vessik::Vessik& vessik = *owned;

    const auto settings = vessik.mutate(
        rq::mutation_scope::Settings{{backend::settings::SettingsMutation::SetBufferSize{512}}});
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, (MutationOutcome{true, std::nullopt}));
    EXPECT_EQ(vessik.settings.read()->buffer_size, 512u);
    // The engine follows the setting in the back end's own engine store.
    EXPECT_EQ(vessik.audio_engine.read()->buffer_size, std::optional<std::uint32_t>(512));

    const auto opened = vessik.mutate(rq::mutation_scope::Workspace{rq::workspace_mutation::NewProject{}});
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_EQ(vessik.workspace.read()->projects().size(), 1u);

    // A project nobody opened is refused with the workspace's text, and the open one is untouched.
    const auto refused = vessik.mutate(rq::mutation_scope::Project{
        backend::protocol::ProjectId{}, pm::ProjectMutation{pm::DocumentSetName{"A"}}});
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().empty());
    EXPECT_EQ(vessik.workspace.read()->projects().size(), 1u);
}

} // namespace vessik_vessik_mutate_test
