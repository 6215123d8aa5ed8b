/*
 * Carries the window's place from one run to the next through a small ini file. Of takes the place
 * from a live window, WriteIfChanged stores it, Read loads it, and Clamp fits a loaded area to the
 * screens present now. Nothing is shared between the calls but the file.
 */
#include "CCWindowPlacement.h"

#include "Engine/Source/Tools/CCFileManager.h"

#include <QSettings>
#include <QWidget>

#include <algorithm>

QString CCWindowPlacement::FilePath()
{
    CCText path;
    if (!CCFileManager::GetFilePath(path, "window.ini"))
    {
        return QString();
    }
    return QString::fromUtf8(path.get());
}

bool CCWindowPlacement::Read(const QString &path, CCWindowPlacement &placement)
{
    if (path.isEmpty())
    {
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup("window");
    // All four numbers are gathered before placement is touched, so a failed read leaves the
    // caller's values as they were. A missing key fails like a text that is no number.
    int values[4];
    const char *keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i)
    {
        bool ok = false;
        values[i] = settings.value(keys[i]).toInt(&ok);
        if (!ok)
        {
            return false;
        }
    }
    if (values[2] <= 0 || values[3] <= 0)
    {
        return false;
    }
    placement.geometry = QRect(values[0], values[1], values[2], values[3]);
    placement.maximised = settings.value("maximised", false).toBool();
    return true;
}

bool CCWindowPlacement::WriteIfChanged(const QString &path, const CCWindowPlacement &placement,
                                       const CCWindowPlacement &atStart)
{
    if (path.isEmpty() || placement == atStart || !placement.geometry.isValid())
    {
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup("window");
    settings.setValue("x", placement.geometry.x());
    settings.setValue("y", placement.geometry.y());
    settings.setValue("width", placement.geometry.width());
    settings.setValue("height", placement.geometry.height());
    settings.setValue("maximised", placement.maximised);
    settings.endGroup();
    // Forces the write now, so that the status below tells whether it succeeded.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QRect CCWindowPlacement::Clamp(const QRect &wanted, const QList<QRect> &screens)
{
    if (screens.isEmpty())
    {
        return wanted;
    }
    QRect screen = screens.first();
    long long bestOverlap = 0;
    for (const QRect &candidate : screens)
    {
        const QRect overlap = candidate.intersected(wanted);
        const long long area = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
        // Strictly greater: on a tie the earlier screen stays, and with no overlap the first one.
        if (area > bestOverlap)
        {
            bestOverlap = area;
            screen = candidate;
        }
    }
    const int width = std::min(wanted.width(), screen.width());
    const int height = std::min(wanted.height(), screen.height());
    // The size was cut first, so the upper bound is never below the lower. An area 480 wide at x
    // 1800 on a 1920-wide screen moves to 1440.
    const int x = std::clamp(wanted.x(), screen.left(), screen.left() + screen.width() - width);
    const int y = std::clamp(wanted.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(x, y, width, height);
}

CCWindowPlacement CCWindowPlacement::Of(const QWidget &window)
{
    CCWindowPlacement placement;
    placement.maximised = window.isMaximized();
    // A maximised window reports the area it returns to, not the full screen.
    placement.geometry = placement.maximised ? window.normalGeometry() : window.geometry();
    return placement;
}
