// The login page and the web engine under it live in a module of their own
// (libglimmerbox-login.so), loaded the first time the page opens: the engine's libraries are
// large, and a run that never opens the page (or logs in offline) never maps them.
#ifndef CCLOGINPAGELOADER_H
#define CCLOGINPAGELOADER_H

#include <QString>
#include <QStringList>

// The module's one entry, looked up by this name: opens a login page on the main window. The
// module resolves the engine and host symbols it uses from the program, which exports them.
extern "C" void glimmerbox_open_login_page();
typedef void (*CCLoginPageEntry)();

class CCLoginPageLoader
{
public:
    // What the page's browser reads when it starts, which must be in place before the
    // application object exists: no sandbox when running as root (Chromium refuses to start
    // otherwise), software drawing, and no traffic of its own beyond the pages it shows.
    static void PrepareApplication();

    // The host job of a login. Without a window, or when the module cannot be loaded, the login
    // ends at once without a token and the login scene stays as it was.
    static void Open();

    // Programs that link the login page in (the in-process tests) open that one instead.
    static void UseLinkedPage(CCLoginPageEntry entry);

    // Where the module is looked for, in order: beside the program (a build folder, a portable
    // copy), then, for a program in a bin/ folder, the installed place below its prefix.
    static QStringList Candidates(const QString &programFolder);
};

#endif
