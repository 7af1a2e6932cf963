#pragma once
// The mouse as the user moves and presses it: through the X server's test extension, so that the events reach
// GTK, and through it the page, exactly as a device's would. Main thread.

#include <gtk/gtk.h>

namespace bridge_window_tests
{

// Whether the display is an X server with the test extension; the tests that press skip without it.
bool can_drive_pointer(GdkDisplay* display);

// Moves the pointer to (x, y) of `widget`'s allocation and waits until the server has done it.
void move_pointer(GtkWidget* widget, int x, int y);

// Moves the pointer to the screen's bottom-right corner, over no window the tests open: without a window
// manager, where the pointer rests can decide which window the server gives the keyboard focus to, and later
// tests (and programs sharing the display) give the focus themselves.
void park_pointer(GdkDisplay* display);

// Presses and releases the first button where the pointer is, and waits until the server has sent both.
void click_pointer(GdkDisplay* display);

} // namespace bridge_window_tests
