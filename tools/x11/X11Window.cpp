/*
 * Finds, measures, closes and photographs X windows over one shared connection, opened on first
 * use. findWindow repeatedly walks the window tree through search, which compares titles read by
 * readTitle. The id it returns is what the other functions take. A window may vanish between two
 * calls, so they check the results of their requests and answer with 0, false or an empty value.
 */
#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace
{
// Windows come and go while they are looked at (a program starting up makes and drops a few):
// asking about one that has just gone is no reason to end the process, which is what Xlib's
// default handler does. The calls concerned report the failure through their results.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

Display *display()
{
    // Initialised once, so a failed opening is remembered too and is not tried again in this
    // process.
    static Display *connection = []
    {
        XSetErrorHandler(ignoreErrors);
        return XOpenDisplay(nullptr);
    }();
    return connection;
}

QString readTitle(Display *dpy, Window window)
{
    // The UTF-8 title that modern toolkits set is preferred; the older name property is only the
    // fallback.
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes of title are read. Success is also
    // reported when the property is absent, which is why data is tested too.
    if (XGetWindowProperty(dpy, window, netName, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr)
    {
        QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(count));
        XFree(data);
        return name;
    }
    char *name = nullptr;
    if (XFetchName(dpy, window, &name) && name != nullptr)
    {
        QString result = QString::fromLocal8Bit(name);
        XFree(name);
        return result;
    }
    return QString();
}

Window search(Display *dpy, Window window, const QString &title, int depth)
{
    // A hidden window with the right title does not end the search; its children and siblings are
    // still looked at.
    if (readTitle(dpy, window) == title)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state == IsViewable)
        {
            return window;
        }
    }
    // The root is depth 0, so titles are read down to depth 3 and no further. That reaches windows
    // which a window manager has put inside its frames.
    if (depth > 2)
    {
        return 0;
    }
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            found = search(dpy, children[i], title, depth + 1);
        }
        if (children != nullptr)
        {
            // The list belongs to the caller and is freed whether or not a match ended the loop
            // early.
            XFree(children);
        }
    }
    return found;
}
} // namespace

namespace x11
{
bool available()
{
    return display() != nullptr;
}

unsigned long findWindow(const QString &title, int timeoutMs)
{
    Display *dpy = display();
    if (dpy == nullptr)
    {
        return 0;
    }
    // The steady clock keeps the timeout right when the system time changes. The tree is searched
    // at least once, even with a timeout of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do
    {
        XSync(dpy, False);
        Window found = search(dpy, DefaultRootWindow(dpy), title, 0);
        if (found != 0)
        {
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

QRect geometry(unsigned long window)
{
    Display *dpy = display();
    if (dpy == nullptr || window == 0)
    {
        return QRect();
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes))
    {
        return QRect();
    }
    int x = 0, y = 0;
    Window child = 0;
    // The position in attributes is relative to the parent, possibly a frame, so the window's own
    // corner is translated to the root instead.
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QString title(unsigned long window)
{
    Display *dpy = display();
    return dpy != nullptr && window != 0 ? readTitle(dpy, window) : QString();
}

bool requestClose(unsigned long window)
{
    Display *dpy = display();
    if (dpy == nullptr || window == 0)
    {
        return false;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    // Format 32 items are passed to Xlib as longs, whatever the size of a long.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // True means the request was sent, not that the window closed: its program may ask the user
    // first or ignore it. The flush matters because no reply is awaited that would push the event
    // out.
    const bool sent = XSendEvent(dpy, window, False, NoEventMask, &event) != 0;
    XFlush(dpy);
    return sent;
}

QImage capture(unsigned long window)
{
    Display *dpy = display();
    if (dpy == nullptr)
    {
        return QImage();
    }
    Window target = window != 0 ? window : DefaultRootWindow(dpy);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, target, &attributes))
    {
        return QImage();
    }
    // Gives null if the window is not viewable or lies partly off the screen.
    XImage *image = XGetImage(dpy, target, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return QImage();
    }
    QImage result(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
    {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts fit masks of 0xff0000, 0xff00 and 0xff: pixel 0x336699 becomes red 51,
            // green 102, blue 153.
            line[x] = qRgb(static_cast<int>((pixel & image->red_mask) >> 16), static_cast<int>((pixel & image->green_mask) >> 8),
                           static_cast<int>(pixel & image->blue_mask));
        }
    }
    // Frees the pixels as well; result holds its own copy.
    XDestroyImage(image);
    return result;
}
} // namespace x11
