/*
 * Stacks the views that fill the window and drives the application manager's life. A resize with
 * no view stacked calls Startup, and any other passes the new size to each view. The destructor
 * shuts the manager down and deletes it before it deletes the views that remain.
 */
#include "CCMainWindow.h"

#include "CCDeviceAppManager.h"

CCMainWindow *gMainWindow = nullptr;

CCMainWindow::CCMainWindow(QWidget *parent) : QMainWindow(parent)
{
    gMainWindow = this;
    new CCDeviceAppManager();
    setWindowTitle("Glimmerbox");
}

CCMainWindow::~CCMainWindow()
{
    CCDeviceAppManager::Shutdown();
    // Deleting the manager deletes the GL view, which takes itself out of the children.
    delete CCDeviceAppManager::instance;
    while (children.length > 0)
    {
        // The entry is dropped before the delete, so a child whose destructor calls removeChild no
        // longer finds itself in the list.
        MainWindowChild *child = children.items[children.length - 1];
        children.length--;
        delete child;
    }
    children.clear();
    if (gMainWindow == this)
    {
        gMainWindow = nullptr;
    }
}

QRect CCMainWindow::InitialGeometry(const QSize &screen, bool haveScreen)
{
    if (!haveScreen)
    {
        return QRect(0, 0, 480, 320);
    }
    // A 1920 x 1080 screen gives 720, 180.
    const int left = static_cast<int>((screen.width() - 480) * 0.5f);
    const int top = static_cast<int>((screen.height() - 720) * 0.5f);
    return QRect(left, top, 480, 720);
}

void CCMainWindow::addChild(MainWindowChild *child)
{
    children.add(child);
    child->resizeChild(0, 0, width(), height());
}

void CCMainWindow::removeChild(MainWindowChild *child)
{
    children.remove(child);
}

void CCMainWindow::resizeEvent(QResizeEvent *)
{
    if (children.length == 0)
    {
        CCDeviceAppManager::Startup();
        return;
    }
    for (int i = 0; i < children.length; ++i)
    {
        children.items[i]->resizeChild(0, 0, width(), height());
    }
}
