/*
 * Brings freshly loaded state to the point where the application can be used: it reports a
 * settings error, subscribes the listeners, opens the pending projects and makes a new one if none
 * is open. Listeners are attached before the projects are touched, so that these first changes can
 * reach them. A refusal or a settings error does not stop the sequence. The same work can be
 * packed as a job that runs later on the state it is given.
 */
#include "bridge/src/startup/initial_state.h"

#include "backend/src/mutation/mutation_dispatch.h"
#include "base/src/stop.h"
#include "bridge/src/startup/messages.h"

namespace bridge::startup
{
namespace initial_state
{

// The subscription is put into `kept_objects`, so it outlives this call and stays for as long as
// that list holds it.
template <class Store, class Subscriber>
void keep_subscription(backend::vessik::Vessik& vessik, Store& store, Subscriber subscriber)
{
    // An empty listener is caught here, before the store could try to call it.
    base::check(static_cast<bool>(subscriber), "bridge::startup: the first job subscribes every listener");
    vessik.kept_objects.push_back(
        std::make_shared<brenloc::store::Subscription>(store.subscribe(std::move(subscriber))));
}

// The workspace's refusal, which it has logged already.
std::optional<backend::workspace::WorkspaceError> apply(backend::vessik::Vessik& vessik,
                                                        backend::workspace::WorkspaceRequest request)
{
    // The guard is a named local so that the settings stay readable for the whole mutation, which
    // takes them by reference.
    const brenloc::store::ReadGuard<backend::settings::Settings> settings = vessik.settings.read();
    auto outcome =
        backend::mutation::apply_workspace_mutation(vessik.workspace, *settings, std::move(request));
    // The sense turns round here: an empty optional means that the request went through.
    if (outcome.ok())
        return std::nullopt;
    return std::move(outcome).error();
}

backend::protocol::ProjectId new_project_id()
{
    return backend::protocol::ProjectId::new_v4();
}

} // namespace initial_state

void load_initial_state(backend::vessik::Vessik& vessik, const MessageDialogs& dialogs,
                        StoreListeners listeners, std::vector<std::filesystem::path> pending)
{
    if (vessik.settings_load_error)
        dialogs.show_message(std::string(messages::settings_dialog_title),
                             vessik.settings_load_error->message() + "\n\n" +
                                 std::string(messages::settings_dialog_advice));

    initial_state::keep_subscription(vessik, vessik.workspace, std::move(listeners.workspace));
    initial_state::keep_subscription(vessik, vessik.audio_engine, std::move(listeners.audio_engine));
    initial_state::keep_subscription(vessik, vessik.recents, std::move(listeners.recents));
    initial_state::keep_subscription(vessik, vessik.settings, std::move(listeners.settings));

    // A refused path costs one message and the loop goes on: of three paths with the second
    // refused, the first and third are still opened. Each path is moved into its request and is
    // spent afterwards, so the message comes from the refusal alone.
    for (std::filesystem::path& path : pending)
    {
        auto refused = initial_state::apply(vessik, {backend::workspace::WorkspaceRequest::OpenProject{
                                                        std::move(path), initial_state::new_project_id()}});
        if (refused)
            dialogs.show_message(std::string(messages::open_dialog_title), refused->message());
    }

    // Asks the workspace itself, not `pending`, so a new project also appears when every path was
    // refused. What read_workspace_store returns is a temporary that ends with the condition,
    // before apply changes the workspace.
    if (backend::workspace::read_workspace_store(vessik.workspace)->projects().empty())
        (void)initial_state::apply(
            vessik, {backend::workspace::WorkspaceRequest::NewProject{initial_state::new_project_id()}});
}

backend::vessik::Job load_initial_state_job(std::shared_ptr<const MessageDialogs> dialogs,
                                            StoreListeners listeners,
                                            std::vector<std::filesystem::path> pending)
{
    // The job shares ownership of the dialogs, so they are still there whenever it runs. It is
    // mutable because it moves the listeners and paths out of its captures, which makes it good
    // for one run only.
    return backend::vessik::Job(
        [dialogs = std::move(dialogs), listeners = std::move(listeners),
         pending = std::move(pending)](backend::vessik::Vessik& vessik) mutable
        { load_initial_state(vessik, *dialogs, std::move(listeners), std::move(pending)); });
}

} // namespace bridge::startup
