// Test-only look at the X display the real window runs on: a screenshot of the whole display,
// the top-level windows whose title holds a text, and a key pressed in one of them. The
// real-window smoke test uses it for what WebDriver cannot see, such as GTK's own dialogs.
//
//   mb-x11-probe shot <file.png>
//   mb-x11-probe find <title text>        prints the ids of the viewable windows, one a line
//   mb-x11-probe key <window id> <key>    focuses the window and presses the key (e.g. Escape)
//   mb-x11-probe click <x> <y>            clicks the first button at that point of the display
//   mb-x11-probe close <window id>        asks the window to close, as its title bar's button does
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

std::string window_title(Display* d, Window w) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &rest, &data) == Success && data) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) title = name;
        if (name) XFree(name);
    }
    return title;
}

void collect(Display* d, Window w, const std::string& text, std::vector<Window>& found) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable &&
        window_title(d, w).find(text) != std::string::npos) {
        found.push_back(w);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) collect(d, children[i], text, found);
    if (children) XFree(children);
}

int shot(const char* file) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!picture) return 1;
    GError* error = nullptr;
    gboolean saved = gdk_pixbuf_save(picture, file, "png", &error, nullptr);
    if (!saved) std::fprintf(stderr, "shot: %s\n", error ? error->message : "not saved");
    if (error) g_error_free(error);
    g_object_unref(picture);
    return saved ? 0 : 1;
}

int press(Display* d, Window w, const char* key) {
    KeySym sym = XStringToKeysym(key);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) return 2;
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    return 0;
}

int click(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return 0;
}

// The window manager's close button: a WM_DELETE_WINDOW message from the WM_PROTOCOLS list.
int close_window(Display* d, Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(d, w, False, NoEventMask, &event)) return 1;
    XSync(d, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "shot") == 0) {
        if (!gdk_init_check(&argc, &argv)) return 1;
        return shot(argv[2]);
    }
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return 1;
    if (argc >= 3 && std::strcmp(argv[1], "find") == 0) {
        std::vector<Window> found;
        collect(display.get(), DefaultRootWindow(display.get()), argv[2], found);
        for (Window w : found) std::printf("%lu\n", static_cast<unsigned long>(w));
        return found.empty() ? 3 : 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "key") == 0) {
        return press(display.get(), static_cast<Window>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "click") == 0) {
        return click(display.get(), std::atoi(argv[2]), std::atoi(argv[3]));
    }
    if (argc >= 3 && std::strcmp(argv[1], "close") == 0) {
        return close_window(display.get(), static_cast<Window>(std::strtoul(argv[2], nullptr, 10)));
    }
    std::fprintf(stderr, "usage: mb-x11-probe shot <file> | find <title> | key <window> <key> | click <x> <y> | close <window>\n");
    return 2;
}
