#include "bridge/tests/window/pointer/x_input.h"

#include <gdk/gdkx.h>

#include <X11/extensions/XTest.h>

namespace bridge_window_tests
{

bool can_drive_pointer(GdkDisplay* display)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return false;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(GDK_DISPLAY_XDISPLAY(display), &event_base, &error_base, &major, &minor) != 0;
}

void move_pointer(GtkWidget* widget, int x, int y)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int window_x = 0;
    int window_y = 0;
    gtk_widget_translate_coordinates(widget, toplevel, x, y, &window_x, &window_y);
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &origin_x, &origin_y);
    Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
    XTestFakeMotionEvent(display, -1, origin_x + window_x, origin_y + window_y, CurrentTime);
    XSync(display, False);
}

void click_pointer(GdkDisplay* display)
{
    Display* x_display = GDK_DISPLAY_XDISPLAY(display);
    XTestFakeButtonEvent(x_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_display, 1, False, CurrentTime);
    XSync(x_display, False);
}

} // namespace bridge_window_tests
