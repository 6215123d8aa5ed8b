// Small helpers over Xlib for looking at and closing the program's window from outside.
#ifndef X11WINDOW_H
#define X11WINDOW_H

#include <QImage>
#include <QRect>
#include <QString>

namespace x11
{
// Connection to $DISPLAY; all functions return failure when there is none.
bool available();
// The first top-level window whose title is exactly title (0 if none within the timeout).
unsigned long findWindow(const QString &title, int timeoutMs);
// The window's rectangle in root coordinates.
QRect geometry(unsigned long window);
QString title(unsigned long window);
// Asks the window to close, as a window manager's close button does.
bool requestClose(unsigned long window);
// The window's current pixels (null image on failure); root window when window is 0.
QImage capture(unsigned long window);
} // namespace x11

#endif
