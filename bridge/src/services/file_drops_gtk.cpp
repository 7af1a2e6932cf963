/*
 * Connects a web view's four drag signals to a FileDrag and passes its decisions to the drag's
 * source through a DragPeer. Motion and drop may ask for the URIs; these come back in
 * "drag-data-received", where the source gets its status or the end of the drop. Each handler
 * first asks the peer whether the drag is one to take, and otherwise leaves the signal to WebKit.
 * All four share one Dropping, which the "drag-motion" connection owns.
 */
#include "bridge/src/services/file_drops_gtk.h"

#include "bridge/src/platform/app_gtk.h"
#include "bridge/src/services/file_drops.h"

namespace bridge::services
{
namespace
{
namespace file_drops_gtk
{

// Interning gives the same atom for the same name, so atoms can be compared with ==.
GdkAtom uri_list()
{
    return gdk_atom_intern_static_string("text/uri-list");
}

// Lives as long as the view.
struct Dropping
{
    FileDrag drag;
    std::shared_ptr<const DragPeer> peer;
    WebKitWebView* view = nullptr;
    // The idle source that will settle a leave, 0 when none is pending. It holds a bare pointer to
    // this object, so the destructor must remove it.
    guint leave_source = 0;

    ~Dropping()
    {
        if (leave_source != 0)
            g_source_remove(leave_source);
    }

    // The view's position in CSS pixels of its page.
    DropPoint point(gint x, gint y) const
    {
        // GTK counts in widget pixels, which the page's zoom enlarges: at zoom 2, x = 300 is 150
        // on the page. A zoom that is not positive counts as 1, which keeps the division sound.
        const double zoom = webkit_web_view_get_zoom_level(view);
        const double scale = zoom > 0 ? zoom : 1;
        return {x / scale, y / scale};
    }
};

// Main thread. Our handlers run before WebKit's class handlers: a handled motion or drop stops the signal,
// and the void signals are stopped by hand.
gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto* dropping = static_cast<Dropping*>(data);
    if (!dropping->peer->offers_uris(context))
        return FALSE;
    switch (dropping->drag.motion(dropping->point(x, y)))
    {
    case FileDrag::Step::request_uris:
        dropping->peer->request_uris(view, context, time);
        break;
    case FileDrag::Step::report_status:
        // Repeats the verdict from the last URIs received, so a motion inside needs no new
        // request.
        dropping->peer->report_status(context, dropping->drag.accepts(), time);
        break;
    case FileDrag::Step::nothing:
        break;
    }
    // Also while the URIs are still awaited: FALSE would let WebKit's handler take the motion. The
    // status then follows from on_drag_data_received.
    return TRUE;
}

// Main thread. GTK signals a leave before each drop too: the page hears it only when no drop followed.
void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer data)
{
    auto* dropping = static_cast<Dropping*>(data);
    if (!dropping->peer->offers_uris(context))
        return;
    g_signal_stop_emission_by_name(view, "drag-leave");
    // At most one settling is queued, however many leaves arrive before it runs.
    if (!dropping->drag.leave() || dropping->leave_source != 0)
        return;
    // The idle callback runs only after the current signal handling has returned, by which time a
    // drop that belongs to this leave has cleared the mark.
    dropping->leave_source = g_idle_add(
        [](gpointer data)
        {
            auto* settling = static_cast<Dropping*>(data);
            // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first; the
            // destructor would otherwise remove an id that no longer exists.
            settling->leave_source = 0;
            settling->drag.settle_leave();
            return G_SOURCE_REMOVE;
        },
        dropping);
}

// Main thread.
gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto* dropping = static_cast<Dropping*>(data);
    if (!dropping->peer->offers_uris(context))
        return FALSE;
    // Without a drag to drop, no URIs will arrive to end it, so the source is told of the failure
    // at once.
    if (dropping->drag.drop(dropping->point(x, y)) == FileDrag::Step::request_uris)
        dropping->peer->request_uris(view, context, time);
    else
        dropping->peer->finish(context, false, time);
    return TRUE;
}

// Main thread.
void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                           guint, guint time, gpointer data)
{
    auto* dropping = static_cast<Dropping*>(data);
    if (!dropping->peer->offers_uris(context))
        return;
    g_signal_stop_emission_by_name(view, "drag-data-received");
    // Stays empty when the selection is missing or holds no URIs. received() is called all the
    // same, so that a waiting source gets its answer.
    std::vector<std::string> uris;
    if (selection != nullptr)
        if (gchar** listed = gtk_selection_data_get_uris(selection))
        {
            // The array ends with a null pointer and is ours to free, so each URI is copied out
            // first.
            for (gchar** uri = listed; *uri != nullptr; ++uri)
                uris.emplace_back(*uri);
            g_strfreev(listed);
        }
    switch (dropping->drag.received(uris))
    {
    case FileDrag::Received::entered:
        dropping->peer->report_status(context, dropping->drag.accepts(), time);
        break;
    case FileDrag::Received::dropped:
        dropping->peer->finish(context, dropping->drag.accepts(), time);
        break;
    case FileDrag::Received::ignored:
        break;
    }
}

class ToolkitDragPeer final : public DragPeer
{
public:
    bool offers_uris(GdkDragContext* drag) const override
    {
        // A drag begun in this process is the page's own (a link or an image): its drop is WebKit's to
        // handle.
        if (gtk_drag_get_source_widget(drag) != nullptr)
            return false;
        // The atoms are stored in the list's data pointers. The list belongs to the drag context
        // and is not freed here.
        for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr; target = target->next)
            if (GDK_POINTER_TO_ATOM(target->data) == uri_list())
                return true;
        return false;
    }
    void request_uris(GtkWidget* view, GdkDragContext* drag, guint time) const override
    {
        gtk_drag_get_data(view, drag, uri_list(), time);
    }
    void report_status(GdkDragContext* drag, bool accepts, guint time) const override
    {
        // An action of 0 tells the source that a drop here would be refused.
        gdk_drag_status(drag, accepts ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
    }
    void finish(GdkDragContext* drag, bool took, guint time) const override
    {
        // The first flag says whether the drop succeeded. The second stays FALSE, so the source is
        // never asked to delete its files.
        gtk_drag_finish(drag, took ? TRUE : FALSE, FALSE, time);
    }
};

} // namespace file_drops_gtk
} // namespace

std::shared_ptr<const DragPeer> make_toolkit_drag_peer()
{
    return std::make_shared<file_drops_gtk::ToolkitDragPeer>();
}

// Call it once for a view: each call connects another set of handlers, and the page would hear
// every event again. A window without a view is left alone.
void follow_file_drops(const platform::Window& window, std::shared_ptr<const platform::Emitter> emitter,
                       std::shared_ptr<const DragPeer> peer)
{
    using namespace file_drops_gtk;
    WebKitWebView* view = platform::AppCore::core_of(window).view;
    if (view == nullptr)
        return;
    // GTK hands the view dragged data only of the types its drop site lists.
    GtkWidget* widget = GTK_WIDGET(view);
    GtkTargetList* targets = gtk_drag_dest_get_target_list(widget);
    // No target list means the view is not yet a drop site. It becomes one without GTK's default
    // behaviours, as the handlers answer the source themselves.
    if (targets == nullptr)
        gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), nullptr, 0, GDK_ACTION_COPY);
    // `targets` still holds the earlier lookup, so a site just made is null here and gets its URI
    // types too.
    if (targets == nullptr || !gtk_target_list_find(targets, uri_list(), nullptr))
        gtk_drag_dest_add_uri_targets(widget);
    auto* dropping = new Dropping{FileDrag(std::move(emitter), window.label()), std::move(peer), view, 0};
    // Only this connection carries the deleter; the three below borrow the same pointer, and a
    // second deleter would free it twice.
    g_signal_connect_data(
        view, "drag-motion", G_CALLBACK(on_drag_motion), dropping,
        [](gpointer data, GClosure*) { delete static_cast<Dropping*>(data); }, static_cast<GConnectFlags>(0));
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), dropping);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), dropping);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), dropping);
}

} // namespace bridge::services
