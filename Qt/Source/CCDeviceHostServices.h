// The Qt host's side of what the engine asks of its host (Engine/Source/CCHostServices.h): the
// parts the engine builds, pictures, the login page, the credential store and the bridge's
// features. Install puts it and the host's file system in place; every program and test
// program that runs the engine calls it first.
#ifndef CCDEVICEHOSTSERVICES_H
#define CCDEVICEHOSTSERVICES_H

#include "Engine/Source/CCHostServices.h"

class QUrl;

class CCDeviceHostServices : public CCHostServices
{
public:
    // Installs the host's services and file system for the rest of the process.
    static void Install();

    // Where browser addresses go; tests put their own opener in. Null restores the system's.
    typedef bool (*BrowserOpener)(const QUrl &url);
    static void SetBrowserOpener(BrowserOpener opener);

    CCRenderer *newRenderer() override;
    CCControls *newControls() override;
    CCDownloader *newDownloader() override;
    CCTextureBase *newTexture() override;
    CCTextureDecoder *newTextureDecoder() override;

    bool isPicture(const char *bytes, int length) override;
    bool isPictureFile(const char *name) override;

    void openLoginPage() override;
    void showEngineView() override;
    void forgetPassword(const char *email) override;

    bool isBrowserAddress(const char *url) override;
    void launchWebBrowser(const char *url) override;
    float bottomFraction() override { return 0.1f; }
    void formatShortDate(int year, int month, int day, CCText &text) override;
};

#endif
