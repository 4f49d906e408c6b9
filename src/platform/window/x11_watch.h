// The X connection under the SDL window. Xlib ends the process when a request names a window
// that another client destroyed (xdotool windowclose) and when the X server goes away; the
// handlers here note either instead, so that kemu ends as when its window is closed. Xlib is
// opened at run time, as SDL is.
#pragma once

#include <X11/Xlib.h>

namespace kemu::platform {

// Installs the error handlers, loading libX11 on the first call. Called before SDL opens its
// display, so that SDL's own handler, which passes errors on to the one it found, ends in
// ours. False when libX11 is missing: Xlib's defaults stay.
bool catch_x_errors();

// Watches SDL's connection and its window: a lost connection no longer ends the process.
void watch_x_window(Display* display, Window window);

// The connection to the X server broke; no request may be made on it any more.
bool x_connection_lost();

// Looks at an event of SDL's connection for the watched window's end.
void note_x_event(const XEvent& event);

// The watched window is gone: another client destroyed it (an event said so, or a request on
// it failed), or the connection broke.
bool x_window_lost();

// A window manager runs that takes full-screen requests (it says so on the root window, as
// window managers of the freedesktop.org standard do).
bool x_window_manager_running(Display* display);

}  // namespace kemu::platform
