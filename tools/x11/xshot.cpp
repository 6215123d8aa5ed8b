// Writes a PNG of a window (by title, or by id written as #id) or of the whole screen:
//   xshot out.png [title | #id]
#include "X11Window.h"

#include <QGuiApplication>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: xshot out.png [window title | #window id]\n");
        return 2;
    }
    if (!x11::available())
    {
        fprintf(stderr, "xshot: no X display\n");
        return 1;
    }
    unsigned long window = 0;
    if (argc > 2)
    {
        // A window whose title changes (the login page shows its own) is named by its id.
        window = argv[2][0] == '#' ? strtoul(argv[2] + 1, nullptr, 0) : x11::findWindow(QString::fromUtf8(argv[2]), 2000);
        if (window == 0)
        {
            fprintf(stderr, "xshot: no window titled %s\n", argv[2]);
            return 1;
        }
    }
    const QImage image = x11::capture(window);
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]), "PNG"))
    {
        fprintf(stderr, "xshot: could not capture\n");
        return 1;
    }
    return 0;
}
