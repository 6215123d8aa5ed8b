// A small program built from the engine and the host that shows a grid of labelled tile
// buttons instead of the application's scenes. It reports on standard output where each tile
// is in the window, when the grid takes touches, and every press and release of a tile, so a
// test outside the process can drive it with the real mouse.
#include "CCDeviceAppManager.h"
#include "CCDeviceHostServices.h"
#include "CCEngine.h"
#include "CCGLView.h"
#include "CCMainWindow.h"
#include "Objects/CCTile3DButton.h"
#include "Rendering/CCModelText.h"
#include "Scenes/CCSceneAppUI.h"
#include "Tools/CCCameraAppUI.h"

#include <QApplication>
#include <QScreen>

#include <stdio.h>

namespace
{
const char *const labels[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot",
                              "Golf", "Hotel", "India", "Juliet", "Kilo", "Lima"};

class TileGridScene : public CCSceneAppUI
{
public:
    void setup() override
    {
        CCSceneAppUI::setup();
        for (int i = 0; i < 12; ++i)
        {
            CCTile3DButton *tile = new CCTile3DButton(this);
            tile->setupTile(28.0f, 28.0f);
            tile->setText(labels[i], 5.0f);
            tile->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, 1.0f), false);
            tile->setTileColour(CCColour(0.2f + 0.05f * i, 0.5f, 0.9f - 0.05f * i, 1.0f), false);
            tile->setPosition(-32.0f + 32.0f * (i % 3), 48.0f - 32.0f * (i / 3), 0.0f);
            tile->pressCallbacks.add(new Report("Pressed", labels[i]));
            tile->releaseCallbacks.add(new Report("Released", labels[i]));
            tiles.add(tile);
        }
    }

    bool updateScene(const CCTime &time) override
    {
        const bool changed = CCSceneAppUI::updateScene(time);
        // Touches count once the view has settled and the tiles have grown in.
        if (!ready && !cameraNeedsRefresh && !camera->updating && lifetime >= ReadyAfter)
        {
            ready = true;
            for (int i = 0; i < tiles.length; ++i)
            {
                const CCVector3 &at = tiles.items[i]->getPosition();
                const CCVector3 &lookAt = camera->currentLookAt;
                const int x = static_cast<int>(((at.x - lookAt.x) / camera->cameraVisibleWidth + 0.5f) * gView->width());
                const int y = static_cast<int>((0.5f - (at.y - lookAt.y) / camera->cameraVisibleHeight) * gView->height());
                printf("Tile %s at %i %i \n", labels[i], x, y);
            }
            printf("Tile grid ready \n");
        }
        return changed;
    }

    // The engine rests when nothing moves: the grid's readiness is a deadline it must wake for.
    double nextUpdateIn() const override
    {
        const double base = CCSceneAppUI::nextUpdateIn();
        if (ready)
        {
            return base;
        }
        const double wait = lifetime < ReadyAfter ? static_cast<double>(ReadyAfter - lifetime) : 0.0;
        return wait < base ? wait : base;
    }

private:
    static constexpr float ReadyAfter = 1.5f;

    struct Report : CCLambdaCallback
    {
        Report(const char *what, const char *label) : what(what), label(label) {}
        void run() override { printf("%s %s \n", what, label); }
        const char *what;
        const char *label;
    };

    bool ready = false;
};

class TileGridEngine : public CCEngine
{
public:
    void start() override { addScene(new TileGridScene()); }
};

CCEngine *buildEngine()
{
    return new TileGridEngine();
}
} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    CCDeviceHostServices::Install();
    CCGLView::PrepareApplication();
    CCDeviceAppManager::SetEngineFactory(buildEngine);

    QApplication *application = new QApplication(argc, argv);
    CCMainWindow *window = new CCMainWindow(nullptr);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect placement = CCMainWindow::InitialGeometry(screen != nullptr ? screen->geometry().size() : QSize(), screen != nullptr);
    window->setGeometry(placement);
    window->show();
    const int result = application->exec();

    delete window;
    delete application;
    return result;
}
