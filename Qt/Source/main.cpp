#include "CCDeviceHostServices.h"
#include "CCGLView.h"
#include "CCLoginPageLoader.h"
#include "CCMainWindow.h"
#include "CCWindowPlacement.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <exception>
#include <stdio.h>
#include <stdlib.h>

// The application object: the one place where an exception thrown by an event handler is
// caught. A thrown C string is a handled failure; anything else is a bug and stops the process.
class ApplicationClass : public QApplication
{
public:
    ApplicationClass(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override
    {
        try
        {
            return QApplication::notify(receiver, event);
        }
        catch (const char *)
        {
            return false;
        }
        catch (...)
        {
            abort();
        }
    }
};

int main(int argc, char **argv)
{
    // Diagnostics are read by people and tools as they happen, also through a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    CCDeviceHostServices::Install();
    CCGLView::PrepareApplication();
    CCLoginPageLoader::PrepareApplication();

    ApplicationClass *application = new ApplicationClass(argc, argv);
    // Ties the window to the installed desktop entry and its icon (the desktop's dock and
    // window switcher look them up by this name).
    QGuiApplication::setDesktopFileName(QStringLiteral(GLIMMERBOX_APP_ID));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(GLIMMERBOX_APP_ID)));
    CCMainWindow *window = new CCMainWindow(nullptr);

    // Later starts bring back the last run's window, on a screen that is there now; the first
    // start, and one without screens, places it afresh.
    QScreen *screen = QGuiApplication::primaryScreen();
    QList<QRect> screens;
    for (QScreen *each : QGuiApplication::screens())
    {
        screens << each->availableGeometry();
    }
    const QString placementFile = CCWindowPlacement::FilePath();
    CCWindowPlacement atStart;
    if (!screens.isEmpty() && CCWindowPlacement::Read(placementFile, atStart))
    {
        window->setGeometry(CCWindowPlacement::Clamp(atStart.geometry, screens));
    }
    else
    {
        atStart.geometry = CCMainWindow::InitialGeometry(screen != nullptr ? screen->geometry().size() : QSize(),
                                                         screen != nullptr);
        if (screen != nullptr)
        {
            window->setGeometry(atStart.geometry);
        }
        else
        {
            window->resize(atStart.geometry.size());
        }
    }

    if (atStart.maximised)
    {
        window->showMaximized();
    }
    else
    {
        window->show();
    }
    const int result = application->exec();
    // Closed the normal way: the window is kept as it was left, when that differs.
    CCWindowPlacement::WriteIfChanged(placementFile, CCWindowPlacement::Of(*window), atStart);

    delete window;
    delete application;
    return result;
}
