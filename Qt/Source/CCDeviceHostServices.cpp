#include "CCDeviceHostServices.h"

#include "CCGLView.h"
#include "CCLoginPageLoader.h"
#include "Rendering/CCDeviceRenderer.h"
#include "Rendering/CCDeviceTextureDecoder.h"
#include "Rendering/CCTexturePNG.h"
#include "Tools/CCDeviceControls.h"
#include "Tools/CCDeviceCredentialStore.h"
#include "Tools/CCDeviceFileManager.h"
#include "Tools/CCDeviceURLManager.h"

#include <QDate>
#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

static bool systemBrowserOpener(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

static CCDeviceHostServices::BrowserOpener browserOpener = systemBrowserOpener;

void CCDeviceHostServices::Install()
{
    static CCDeviceFileManager files;
    static CCDeviceHostServices services;
    CCFileSystem::Set(&files);
    CCHostServices::Set(&services);
}

void CCDeviceHostServices::SetBrowserOpener(BrowserOpener opener)
{
    browserOpener = opener != nullptr ? opener : systemBrowserOpener;
}

CCRenderer *CCDeviceHostServices::newRenderer()
{
    return new CCDeviceRenderer();
}

CCControls *CCDeviceHostServices::newControls()
{
    return new CCDeviceControls();
}

CCDownloader *CCDeviceHostServices::newDownloader()
{
    return new CCDeviceURLManager();
}

CCTextureBase *CCDeviceHostServices::newTexture()
{
    return new CCTexturePNG();
}

CCTextureDecoder *CCDeviceHostServices::newTextureDecoder()
{
    return new CCDeviceTextureDecoder(CCTexturePNG::MaxTextureSize(), CCTexturePNG::HasBGRAExtension());
}

bool CCDeviceHostServices::isPicture(const char *bytes, int length)
{
    return CCTexturePNG::IsPicture(bytes, length);
}

bool CCDeviceHostServices::isPictureFile(const char *name)
{
    return CCTexturePNG::IsPictureFile(name);
}

void CCDeviceHostServices::openLoginPage()
{
    CCLoginPageLoader::Open();
}

void CCDeviceHostServices::showEngineView()
{
    if (gView != nullptr)
    {
        gView->show();
    }
}

void CCDeviceHostServices::forgetPassword(const char *email)
{
    CCDeviceCredentialStore::DeletePassword(QString::fromUtf8(email));
}

bool CCDeviceHostServices::isBrowserAddress(const char *url)
{
    const QUrl address(QString::fromUtf8(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == "http" || scheme == "https") && !address.host().isEmpty();
}

void CCDeviceHostServices::launchWebBrowser(const char *url)
{
    browserOpener(QUrl(QString::fromUtf8(url), QUrl::StrictMode));
}

void CCDeviceHostServices::formatShortDate(int year, int month, int day, CCText &text)
{
    const QDate date(year, month, day);
    if (!date.isValid())
    {
        CCHostServices::formatShortDate(year, month, day, text);
        return;
    }
    text = QLocale::system().toString(date, QLocale::ShortFormat).toUtf8().constData();
}
