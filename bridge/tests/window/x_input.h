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

// Where the pointer is on the screen, and a move back there: a test that moves it puts it back when it ends,
// as without a window manager where the pointer rests can decide which window the server gives the keyboard
// focus to, and later tests (and programs sharing the display) give the focus themselves.
struct PointerPlace
{
    int x = 0;
    int y = 0;
};
PointerPlace pointer_place(GdkDisplay* display);
void restore_pointer(GdkDisplay* display, PointerPlace place);

// Presses and releases the first button where the pointer is, and waits until the server has sent both.
void click_pointer(GdkDisplay* display);

} // namespace bridge_window_tests
