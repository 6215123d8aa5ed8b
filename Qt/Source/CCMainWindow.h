// The program's single window: a stack of child views that each fill it.
#ifndef CCMAINWINDOW_H
#define CCMAINWINDOW_H

#include "Engine/Source/Tools/CCBaseTypes.h"

#include <QMainWindow>

// A view the main window stacks; the last one added is on top.
class MainWindowChild
{
public:
    virtual ~MainWindowChild() = default;
    virtual void resizeChild(int x, int y, int width, int height) = 0;
};

class CCMainWindow : public QMainWindow
{
public:
    explicit CCMainWindow(QWidget *parent = nullptr);
    ~CCMainWindow() override;

    // Where the window opens: 480 x 720 centred on a screen of the given size (the left or top
    // edge may be negative on a small screen); without a screen, 480 x 320 anywhere.
    static QRect InitialGeometry(const QSize &screen, bool haveScreen);

    void addChild(MainWindowChild *child);
    void removeChild(MainWindowChild *child);

    CCList<MainWindowChild *> children;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

extern CCMainWindow *gMainWindow;

#endif
