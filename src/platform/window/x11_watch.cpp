// Xlib's error handlers are set for the whole process and take no context, so what they
// note lives in this file: one window and one connection, SDL's.
#include "platform/window/x11_watch.h"

#include <X11/Xatom.h>
#include <dlfcn.h>

#include <optional>

namespace kemu::platform {

namespace {

constexpr const char* x11_library_name = "libX11.so.6";

// The Xlib functions used here; the exit handler came with libX11 1.7 and may be missing.
struct XLibrary {
  decltype(&::XSetErrorHandler) set_error_handler = nullptr;
  decltype(&::XSetIOErrorHandler) set_io_error_handler = nullptr;
  decltype(&::XSetIOErrorExitHandler) set_io_error_exit_handler = nullptr;
  decltype(&::XInternAtom) intern_atom = nullptr;
  decltype(&::XGetWindowProperty) get_window_property = nullptr;
  decltype(&::XFree) free = nullptr;
  decltype(&::XDefaultRootWindow) default_root_window = nullptr;
};

XLibrary xlib;
Window watched_window = None;
bool connection_lost = false;
bool window_gone = false;

template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

bool open_library() {
  void* handle = dlopen(x11_library_name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  resolve(handle, "XSetIOErrorExitHandler", xlib.set_io_error_exit_handler);
  return resolve(handle, "XSetErrorHandler", xlib.set_error_handler) &&
         resolve(handle, "XSetIOErrorHandler", xlib.set_io_error_handler) &&
         resolve(handle, "XInternAtom", xlib.intern_atom) &&
         resolve(handle, "XGetWindowProperty", xlib.get_window_property) &&
         resolve(handle, "XFree", xlib.free) &&
         resolve(handle, "XDefaultRootWindow", xlib.default_root_window);
}

// A failed request is passed over; one on the watched window means the window is gone.
extern "C" int note_x_error(Display*, XErrorEvent* error) {
  if (watched_window != None && error->resourceid == watched_window) window_gone = true;
  return 0;
}

// Xlib's default prints a line and ends the process; with the exit handler below, Xlib
// returns from the failed call instead.
extern "C" int note_lost_connection(Display*) {
  connection_lost = true;
  return 0;
}

extern "C" void keep_running_without_connection(Display*, void*) {
  connection_lost = true;
}

// The window a window property names, if it is there and names one.
std::optional<Window> window_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  const int status = xlib.get_window_property(display, window, property, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &bytes_after, &data);
  std::optional<Window> value;
  if (status == Success && data && type == XA_WINDOW && format == 32 && count == 1)
    value = *reinterpret_cast<const Window*>(data);
  if (data) xlib.free(data);
  return value;
}

}  // namespace

bool catch_x_errors() {
  static const bool loaded = open_library();
  if (!loaded) return false;
  xlib.set_error_handler(note_x_error);
  return true;
}

void watch_x_window(Display* display, Window window) {
  if (!catch_x_errors()) return;
  watched_window = window;
  window_gone = false;
  if (!xlib.set_io_error_exit_handler) return;
  xlib.set_io_error_handler(note_lost_connection);
  xlib.set_io_error_exit_handler(display, keep_running_without_connection, nullptr);
}

bool x_connection_lost() {
  return connection_lost;
}

void note_x_event(const XEvent& event) {
  if (event.type == DestroyNotify && event.xdestroywindow.window == watched_window)
    window_gone = true;
}

bool x_window_lost() {
  return window_gone || connection_lost;
}

// The manager's check window names itself; a stale property left by a manager that ended
// names a window that is gone, whose request fails.
bool x_window_manager_running(Display* display) {
  if (!catch_x_errors() || connection_lost) return false;
  const Atom check = xlib.intern_atom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const std::optional<Window> manager =
      window_property(display, xlib.default_root_window(display), check);
  return manager && window_property(display, *manager, check) == manager;
}

}  // namespace kemu::platform
