// e2e-wm-close WINDOW-ID: asks an X window to close the way a window manager
// does when the user clicks the close box or presses Alt+F4, by sending it
// the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol.
//
// The end-to-end tests run under a bare X server without a window manager,
// where Alt+F4 does nothing and `xdotool windowclose` destroys the window
// behind the program's back; only this message makes the toolkit deliver a
// close event, so the program runs its own shutdown (writing the settings
// file) as it does on a technician's desktop.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool x_error = false;

// A window that is gone (the program ended meanwhile) must not abort with
// Xlib's default report; it is a plain failure.
int NoteError(Display*, XErrorEvent*) {
  x_error = true;
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: e2e-wm-close WINDOW-ID (decimal or 0x hexadecimal)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage();
  char* end = nullptr;
  errno = 0;
  const unsigned long window = std::strtoul(argv[1], &end, 0);
  if (errno != 0 || end == argv[1] || *end != '\0' || window == 0) return Usage();

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "e2e-wm-close: cannot open display %s\n", XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(NoteError);
  // The window must say that it takes part in the protocol, as a window
  // manager checks before sending the message.
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* supported = nullptr;
  int count = 0;
  bool takes_part = false;
  if (XGetWMProtocols(display, window, &supported, &count) != 0) {
    for (int i = 0; i < count; ++i) takes_part = takes_part || supported[i] == delete_window;
    XFree(supported);
  }
  if (!takes_part || x_error) {
    std::fprintf(stderr, "e2e-wm-close: window 0x%lx does not accept WM_DELETE_WINDOW\n", window);
    XCloseDisplay(display);
    return 1;
  }

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_window);
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  if (sent == 0 || x_error) {
    std::fprintf(stderr, "e2e-wm-close: sending to window 0x%lx failed\n", window);
    return 1;
  }
  return 0;
}
