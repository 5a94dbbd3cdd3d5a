/*
 * Uses Xlib to locate a process's dialog and close it the way a user would. FindDialogOf opens the
 * display from the environment and polls FindWindow. FindWindow walks the root window's direct
 * children and keeps a viewable one whose _NET_WM_PID matches and whose window type lists the
 * dialog type. CloseWindow then sends it WM_DELETE_WINDOW through WM_PROTOCOLS.
 */
#include "MessageBoxFinder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace apptest {

namespace {

long WindowPid(Display* dpy, Window w)
{
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    // One 32-bit CARDINAL item is requested. Xlib returns format-32 data as an array of long, so
    // the value is read as unsigned long. A missing or malformed property leaves -1.
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool IsDialog(Display* dpy, Window w)
{
    Atom typeAtom = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool yes = false;
    // Up to 8 atoms of the window type are read. The window counts as a dialog if any one of them
    // is the dialog type.
    if (XGetWindowProperty(dpy, w, typeAtom, 0, 8, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success && data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            yes = yes || atoms[i] == dialog;
    }
    if (data)
        XFree(data);
    return yes;
}

Window FindWindow(Display* dpy, pid_t pid)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    // Only direct children of the root window are examined.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes attrs;
        // Unmapped windows are skipped, so a box that has been closed no longer counts as found.
        if (!XGetWindowAttributes(dpy, children[i], &attrs) || attrs.map_state != IsViewable)
            continue;
        if (WindowPid(dpy, children[i]) == pid && IsDialog(dpy, children[i]))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

void CloseWindow(Display* dpy, Window w)
{
    XEvent ev{};
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is the same request a window's close
    // button sends.
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    // The flush sends the event before the caller closes the display connection.
    XFlush(dpy);
}

} // namespace

bool FindDialogOf(pid_t pid, int ms, bool close)
{
    // A null name uses the DISPLAY variable. Without a reachable display the call returns false at
    // once.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    Window w = 0;
    // Polls every 50 ms; with ms 0 there is a single look.
    for (int waited = 0; waited <= ms && !w; waited += 50) {
        w = FindWindow(dpy, pid);
        if (!w)
            usleep(50000);
    }
    if (w && close)
        CloseWindow(dpy, w);
    XCloseDisplay(dpy);
    return w != 0;
}

} // namespace apptest
