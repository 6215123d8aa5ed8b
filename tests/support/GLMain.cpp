// The entry of the GL test binary: a QApplication for the real window, GL view and web view.
#include <QApplication>
#include "CCDeviceHostServices.h"
#include "CCGLView.h"
#include "CCLoginPageLoader.h"

#include <gtest/gtest.h>

#ifdef GLIMMERBOX_MESA_SOFTWARE_DRIVER
#include <dlfcn.h>
#endif

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The tests never talk to a desktop session's D-Bus: a credential store there could prompt
    // or hang. The one test that needs a store starts a private session and says so.
    if (qEnvironmentVariable("GLIMMERBOX_KEYRING_SESSION") != "1")
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/glimmerbox-test-bus");
    }
#ifdef GLIMMERBOX_MESA_SOFTWARE_DRIVER
    // Sanitized builds only. Mesa unloads its software driver when the last GL display closes;
    // the blocks the driver's globals still pointed to then look leaked to the check at exit.
    // Loading it here for good keeps those globals in view, so only real leaks are reported.
    dlopen(GLIMMERBOX_MESA_SOFTWARE_DRIVER, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#endif
    CCDeviceHostServices::Install();
    CCGLView::PrepareApplication();
    CCLoginPageLoader::PrepareApplication();
    // The login page is linked into this program: no module to load.
    CCLoginPageLoader::UseLinkedPage(glimmerbox_open_login_page);

    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
