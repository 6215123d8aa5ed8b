#include "CCDeviceHostServices.h"
#include "CCFBWebView.h"
#include "CCGLView.h"
#include "CCMainWindow.h"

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
    CCFBWebView::PrepareApplication();

    ApplicationClass *application = new ApplicationClass(argc, argv);
    // Ties the window to the installed desktop entry and its icon (the desktop's dock and
    // window switcher look them up by this name).
    QGuiApplication::setDesktopFileName(QStringLiteral(GLIMMERBOX_APP_ID));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(GLIMMERBOX_APP_ID)));
    CCMainWindow *window = new CCMainWindow(nullptr);

    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect placement = CCMainWindow::InitialGeometry(screen != nullptr ? screen->geometry().size() : QSize(), screen != nullptr);
    if (screen != nullptr)
    {
        window->setGeometry(placement);
    }
    else
    {
        window->resize(placement.size());
    }

    window->show();
    const int result = application->exec();

    delete window;
    delete application;
    return result;
}
