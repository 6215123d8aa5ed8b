// Starting the service: what it prints, the settings file it writes, and the options.
#include "StandinHarness.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts separate service processes with different options, independent of the shared one, and
// checks what each prints, writes and accepts. The good cases go through StandinProcess, whose
// value() gives the printed lines, and then use the printed addresses for real requests. The bad
// cases run the program directly and look at its exit code and output.
TEST(StartupTest, PrintsItsAddressesAndWritesSettingsThatPointAtIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = folder.filePath("settings.ini");
    // Settings of other groups survive; stale keys of the service group do not.
    {
        // The inner block matters: the destructor writes the values to disk before the service is
        // started on the same file.
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue("window/size", "480x720");
        earlier.setValue("service/graphURL", "https://old.example/");
        earlier.setValue("service/leftover", "x");
    }
    StandinProcess standin({"--write-settings", path});
    ASSERT_TRUE(standin.ok()) << standin.error().toStdString();

    QString graph = standin.graph();
    ASSERT_TRUE(graph.startsWith("http://127.0.0.1:")) << graph.toStdString();
    ASSERT_TRUE(graph.endsWith('/'));
    QString domain = graph.mid(7).chopped(1);
    EXPECT_EQ(standin.value("domain"), domain);
    EXPECT_EQ(standin.value("dialog"), graph + "dialog/oauth");
    EXPECT_EQ(standin.value("success"), graph + "connect/login_success.html");
    EXPECT_EQ(standin.value("control"), graph + "_control/");
    // Pictures live on another loopback address, so a client that looks for the service domain in
    // an address does not find it in theirs.
    EXPECT_TRUE(standin.value("pictures").startsWith("http://127.0.0.2:"));
    EXPECT_FALSE(standin.value("pictures").contains(domain));
    EXPECT_EQ(standin.value("email"), "demo@glimmerbox.test");
    EXPECT_FALSE(standin.value("password").isEmpty());
    EXPECT_EQ(standin.value("settings"), path);
    // No "--https" was given, so no such line is printed and value() falls back to an empty
    // string.
    EXPECT_TRUE(standin.value("https").isEmpty());

    // Read the way the program reads it.
    QSettings settings(path, QSettings::IniFormat);
    // The file is read after the "ready" line was seen, so the service must have written it by
    // then.
    EXPECT_EQ(settings.value("service/oauthDialogURL").toString(), graph + "dialog/oauth");
    EXPECT_EQ(settings.value("service/loginSuccessURL").toString(), graph + "connect/login_success.html");
    EXPECT_EQ(settings.value("service/graphURL").toString(), graph);
    EXPECT_EQ(settings.value("service/serviceDomain").toString(), domain);
    EXPECT_EQ(settings.value("service/clientID").toString(), "123456789012345");
    EXPECT_EQ(settings.value("service/scope").toString(), "user_photos,friends_photos,");
    EXPECT_FALSE(settings.contains("service/leftover"));
    EXPECT_EQ(settings.value("window/size").toString(), "480x720");

    HttpClient http;
    QJsonObject status = http.controlGet(standin, "status");
    EXPECT_EQ(status.value("addresses").toObject().value("graph").toString(), graph);
    // The number of friends when "--friends" is not given.
    EXPECT_EQ(status.value("friends").toInt(), 40);

    // The demo login works against the printed addresses.
    HttpResult login = http.post(standin.value("dialog"),
                                 formBody({{"client_id", "123456789012345"}, {"redirect_uri", standin.value("success")},
                                           {"email", standin.value("email")}, {"pass", standin.value("password")}, {"login", "1"}}));
    EXPECT_EQ(login.status, 302);
    EXPECT_TRUE(login.header("Location").contains("#access_token="));
}

TEST(StartupTest, RefusesBadOptions)
{
    // The rows cover numbers just or far outside their range, text in place of a number, refused
    // host addresses, an empty password, a negative lifetime and an argument that belongs to no
    // option.
    const QList<QStringList> cases{
        {"--friends", "5001"},
        {"--friends", "-1"},
        {"--seed", "seven"},
        {"--host", "192.0.2.1"},
        {"--picture-host", "0.0.0.0"},
        {"--port", "70000"},
        {"--password", ""},
        {"--expires-in", "-5"},
        {"surplus"},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // A bare QProcess, because StandinProcess forwards standard error to the test's own and
        // the message could not be read here.
        QProcess process;
        process.start(GLIMMERBOX_STANDIN, arguments);
        // A service that accepted the option would keep running, so this wait would fail after ten
        // seconds; the QProcess destructor then kills it.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2);
        // Nothing may be printed here, so a caller waiting for addresses or "ready" is not misled
        // by a partial start.
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(process.readAllStandardError().contains("glimmerbox-standin:"));
    }
}

TEST(StartupTest, OptionsForStrictClientAndSecurePictures)
{
    // A lifetime of 0 is accepted, in contrast to the -5 that RefusesBadOptions tries.
    StandinProcess standin({"--client-id", "111111111111111", "--https-pictures", "--expires-in", "0"});
    ASSERT_TRUE(standin.ok()) << standin.error().toStdString();
    EXPECT_EQ(standin.value("client-id"), "111111111111111");
    HttpClient http;
    // Starts with "&" because client_id goes in front. The two requests below differ only in that
    // id, so the 400 can have no other cause.
    QString query = "&redirect_uri=" + standin.value("success") + "&type=user_agent&display=popup&scope=user_photos";
    EXPECT_EQ(http.get(standin.value("dialog") + "?client_id=111111111111111" + query).status, 200);
    EXPECT_EQ(http.get(standin.value("dialog") + "?client_id=123456789012345" + query).status, 400);

    HttpResult login = http.post(standin.value("dialog"),
                                 formBody({{"client_id", "111111111111111"}, {"redirect_uri", standin.value("success")},
                                           {"email", standin.value("email")}, {"pass", standin.value("password")}, {"login", "1"}}));
    EXPECT_TRUE(login.header("Location").endsWith("&expires_in=0"));

    // Picture addresses keep the https scheme of a secure picture host.
    EXPECT_TRUE(standin.value("pictures").startsWith("https://127.0.0.2:"));
    // Takes what follows "#access_token=" and then cuts at the first "&":
    // "...#access_token=T&expires_in=0" gives "T".
    QString token = QString::fromUtf8(login.header("Location")).section("#access_token=", 1).section('&', 0, 0);
    QString location = QString::fromUtf8(http.get(standin.graph() + "me/picture?access_token=" + token).header("Location"));
    EXPECT_TRUE(location.startsWith("https://127.0.0.2:")) << location.toStdString();
    // The certificate comes from the plain control address, although it is needed for the picture
    // host.
    HttpResult pem = http.get(standin.control("certificate"));
    HttpOptions options;
    options.trusted = QSslCertificate::fromData(pem.body, QSsl::Pem);
    HttpClient trusting;
    HttpResult picture = trusting.get(location, options);
    // Qt checks the host name as well as the issuer, so this success also needs the certificate to
    // cover 127.0.0.2.
    EXPECT_EQ(picture.status, 200) << picture.errorText.toStdString();
    EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
}

} // namespace
