// The entry of the unit and black-box test binaries: a Qt application object, then every test.
#include <QCoreApplication>
#ifdef GLIMMERBOX_GUI_APPLICATION
#include <QGuiApplication>
#endif

#ifdef GLIMMERBOX_HOST_SERVICES
#include "CCDeviceHostServices.h"
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The tests never talk to a desktop session's D-Bus: a credential store there could prompt
    // or hang. The one test that needs a store starts a private session and says so.
    if (qEnvironmentVariable("GLIMMERBOX_KEYRING_SESSION") != "1")
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/glimmerbox-test-bus");
    }
#ifdef GLIMMERBOX_GUI_APPLICATION
    // Tests that draw text themselves to compare with the screen need the fonts.
    QGuiApplication application(argc, argv);
#else
    QCoreApplication application(argc, argv);
#endif
#ifdef GLIMMERBOX_HOST_SERVICES
    CCDeviceHostServices::Install();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
