#pragma once
// The mouse as the user moves and presses it: through the X server's test extension, so that the events reach
// GTK, and through it the page, exactly as a device's would. GDK takes such a press for the user's last
// action too, whose time GTK later asks for the focus with: the tests here run alone on a display of their
// own (bridge/CMakeLists.txt says why). Main thread.

#include <gtk/gtk.h>

namespace bridge_window_tests
{

// Whether the display is an X server with the test extension; the tests that press skip without it.
bool can_drive_pointer(GdkDisplay* display);

// Moves the pointer to (x, y) of `widget`'s allocation and waits until the server has done it.
void move_pointer(GtkWidget* widget, int x, int y);

// Presses and releases the first button where the pointer is, and waits until the server has sent both.
void click_pointer(GdkDisplay* display);

} // namespace bridge_window_tests
