// Where the main window was and how large, kept between runs in "window.ini" in the program's
// settings folder (beside settings.ini), and brought back onto a screen that exists.
#ifndef CCWINDOWPLACEMENT_H
#define CCWINDOWPLACEMENT_H

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

struct CCWindowPlacement
{
    // The window's own area (without any frame) when it is not maximised.
    QRect geometry;
    bool maximised = false;

    bool operator==(const CCWindowPlacement &other) const
    {
        return geometry == other.geometry && maximised == other.maximised;
    }
    bool operator!=(const CCWindowPlacement &other) const { return !(*this == other); }

    // "window.ini" in the settings folder.
    static QString FilePath();
    // False when there is no such file or it lacks a usable position and size.
    static bool Read(const QString &path, CCWindowPlacement &placement);
    // Writes the placement unless it is the one the run began with; true when it wrote.
    static bool WriteIfChanged(const QString &path, const CCWindowPlacement &placement,
                               const CCWindowPlacement &atStart);
    // The area moved, and shrunk where it must be, into the screen it overlaps most, or into the
    // first screen (the primary one) when it overlaps none. Without screens, unchanged.
    static QRect Clamp(const QRect &wanted, const QList<QRect> &screens);
    // How the window lies now.
    static CCWindowPlacement Of(const QWidget &window);
};

#endif
