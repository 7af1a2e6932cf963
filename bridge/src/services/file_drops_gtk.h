#pragma once
// Files dragged from the desktop onto a window's web view, taken from WebKit, whose own handling would load a
// dropped file as the page, and told to the page (file_drops.h). Main thread.

#include "bridge/src/platform/app.h"
#include "bridge/src/platform/emitter.h"

#include <gtk/gtk.h>

#include <memory>

namespace bridge::services
{

// What the drop handling asks of a drag's source, apart so that tests can synthesise the signals without one.
class DragPeer
{
public:
    virtual ~DragPeer() = default;
    // Whether the drag comes from outside the program and carries a text/uri-list; other drags stay WebKit's.
    virtual bool offers_uris(GdkDragContext* drag) const = 0;
    // Asks for the text/uri-list; it arrives as the view's "drag-data-received".
    virtual void request_uris(GtkWidget* view, GdkDragContext* drag, guint time) const = 0;
    virtual void report_status(GdkDragContext* drag, bool accepts, guint time) const = 0;
    virtual void finish(GdkDragContext* drag, bool took, guint time) const = 0;
};

// GTK's own drag.
std::shared_ptr<const DragPeer> make_toolkit_drag_peer();

// From now on, file drags over the window's view reach its page through `emitter`.
void follow_file_drops(const platform::Window& window, std::shared_ptr<const platform::Emitter> emitter,
                       std::shared_ptr<const DragPeer> peer);

} // namespace bridge::services
