#include "CCLoginPageLoader.h"

#include "CCMainWindow.h"
#include "Engine/Source/Tools/CCFBApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

static CCLoginPageEntry openPage = nullptr;

void CCLoginPageLoader::PrepareApplication()
{
    if (geteuid() == 0)
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --disable-component-update "
                                          "--disable-domain-reliability --disable-sync --no-pings --no-first-run "
                                          "--disable-breakpad --disable-features=Translate,OptimizationHints");
}

void CCLoginPageLoader::UseLinkedPage(CCLoginPageEntry entry)
{
    openPage = entry;
}

QStringList CCLoginPageLoader::Candidates(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    QStringList candidates{folder + "/" GLIMMERBOX_LOGIN_MODULE};
    // Only an installed program's prefix is looked into: a program elsewhere never loads code
    // from a folder beside its own.
    if (QFileInfo(folder).fileName() == "bin")
    {
        candidates << QFileInfo(folder).path() + "/" GLIMMERBOX_LOGIN_MODULE_DIR "/" GLIMMERBOX_LOGIN_MODULE;
    }
    return candidates;
}

// The entry of the first module found, or null with the reason in failure. A module that is
// found but cannot be loaded ends the search: another copy elsewhere would hide the fault.
static CCLoginPageEntry loadModule(QString &failure)
{
    const QStringList candidates = CCLoginPageLoader::Candidates(QCoreApplication::applicationDirPath());
    for (const QString &path : candidates)
    {
        if (!QFileInfo(path).isFile())
        {
            continue;
        }
        // Every symbol resolved now: a module that does not fit this program fails here, not in
        // the middle of a login. Never closed: its objects and the web engine live to the end.
        void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
        {
            failure = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
        void *entry = dlsym(module, "glimmerbox_open_login_page");
        if (entry == nullptr)
        {
            failure = path + " has no login page";
            return nullptr;
        }
        printf("CCLoginPageLoader: loaded %s\n", QFile::encodeName(path).constData());
        return reinterpret_cast<CCLoginPageEntry>(entry);
    }
    failure = "no " GLIMMERBOX_LOGIN_MODULE " in " + candidates.join(", ");
    return nullptr;
}

void CCLoginPageLoader::Open()
{
    if (gMainWindow == nullptr)
    {
        // Nowhere to show a page: the login ends at once, without a token.
        CCFBApi::onBrowserClosed();
        return;
    }
    if (openPage == nullptr)
    {
        // Tried again on the next login when it fails: nothing of a failed load stays behind.
        QString failure;
        openPage = loadModule(failure);
        if (openPage == nullptr)
        {
            printf("CCLoginPageLoader: the login page cannot open: %s\n", failure.toLocal8Bit().constData());
            gMainWindow->setWindowTitle("Failed to Login..");
            CCFBApi::onBrowserClosed();
            return;
        }
    }
    openPage();
}
