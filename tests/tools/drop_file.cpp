// A test helper that drops one file on an X window the way a file manager does, through the
// XDND protocol: enter, position, drop, then hand over the file's URI when the window asks
// for the selection, and wait for it to finish. xdotool can move and type but not drop.
// Usage: drop_file WINDOW_ID PATH    Exit status 0 once the window has taken the drop.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr long XDND_VERSION = 5;
constexpr int GIVE_UP_SECONDS = 20;

struct Atoms {
    Atom aware, enter, position, status, drop, finished, selection, action_copy, uri_list;
};

Atoms intern_atoms(Display* display) {
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),  atom("XdndEnter"),     atom("XdndPosition"),   atom("XdndStatus"),    atom("XdndDrop"),
            atom("XdndFinished"), atom("XdndSelection"), atom("XdndActionCopy"), atom("text/uri-list")};
}

void send_message(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the next event, at most until `deadline`; false when time ran out.
bool next_event(Display* display, XEvent& event, std::time_t deadline) {
    while (!XPending(display)) {
        if (std::time(nullptr) >= deadline) return false;
        int fd = ConnectionNumber(display);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 100000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    XNextEvent(display, &event);
    return true;
}

// The window asked for the dropped data: put the URI list on its property and say so.
void answer_selection_request(Display* display, const XSelectionRequestEvent& request, const std::string& uri_list,
                              const Atoms& atoms) {
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == atoms.uri_list) {
        XChangeProperty(display, request.requestor, request.property, atoms.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW_ID PATH\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "drop_file: no display\n");
        return 2;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const std::string uri_list = std::string("file://") + argv[2] + "\r\n";
    const Atoms atoms = intern_atoms(display);
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atoms.selection, source, CurrentTime);

    // The middle of the target, in root coordinates.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, target, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                          &y, &child);

    send_message(display, target, atoms.enter, static_cast<long>(source), XDND_VERSION << 24,
                 static_cast<long>(atoms.uri_list), 0, 0);
    send_message(display, target, atoms.position, static_cast<long>(source), 0, (x << 16) | y, CurrentTime,
                 static_cast<long>(atoms.action_copy));

    const std::time_t deadline = std::time(nullptr) + GIVE_UP_SECONDS;
    bool dropped = false;
    XEvent event;
    while (next_event(display, event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
            if ((event.xclient.data.l[1] & 1) == 0) {
                std::fprintf(stderr, "drop_file: the window refuses the drop\n");
                return 1;
            }
            send_message(display, target, atoms.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            answer_selection_request(display, event.xselectionrequest, uri_list, atoms);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "drop_file: the window didn't take the drop in %d s\n", GIVE_UP_SECONDS);
    return 1;
}
