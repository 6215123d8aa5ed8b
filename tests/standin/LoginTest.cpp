// The OAuth dialog, its success page and the hand-over of the token.
#include "StandinFixture.h"

#include <QImage>
#include <QSslCertificate>

namespace {

// Exercises the OAuth dialog with plain HTTP requests, standing in for both the browser and the
// client that reads the redirect. dialogUrl() builds the address for fetching the form and
// submit() posts the form back, both to the "dialog" address the service printed. Redirects are
// not followed by default, so a test sees the 302 itself and reads the token or the error from its
// Location header. StandinTest::SetUp resets the shared service before each test, so the tests do
// not depend on their order.
class LoginTest : public StandinTest
{
protected:
    QString successPage() { return standin().value(QStringLiteral("success")); }
    // The redirect goes in raw, so it must hold no "&" or "#": either would end the redirect_uri
    // parameter early.
    QString dialogUrl(const QString &redirect)
    {
        // Built like the client builds it: nothing encoded.
        return standin().value(QStringLiteral("dialog")) + QStringLiteral("?client_id=123456789012345&redirect_uri=") + redirect
               + QStringLiteral("&type=user_agent&display=popup&scope=user_photos,friends_photos,");
    }
    // Puts client_id and redirect_uri in front of the given fields and sends all of them
    // form-encoded, unlike dialogUrl(). An empty redirect stands for the success page, so an empty
    // redirect_uri cannot be sent through this helper.
    HttpResult submit(const QList<QPair<QString, QString>> &fields, const QString &redirect = QString())
    {
        QList<QPair<QString, QString>> all{{QStringLiteral("client_id"), QStringLiteral("123456789012345")},
                                           {QStringLiteral("redirect_uri"), redirect.isEmpty() ? successPage() : redirect}};
        all += fields;
        return http.post(standin().value(QStringLiteral("dialog")), formBody(all));
    }
};

TEST_F(LoginTest, DialogIsAFormWithTheFieldsTheLoginViewFills)
{
    HttpResult page = http.get(dialogUrl(successPage()));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
    // The parts are matched as literal text, so the order of the attributes in the page counts.
    // The input tags are left open here, which lets further attributes follow the id.
    for (const char *part : {"<input type=\"text\" id=\"email\"", "<input type=\"password\" id=\"pass\"", "id=\"loginbutton\"",
                             "id=\"cancelbutton\"", ">Don't allow<", "<title>"})
        EXPECT_TRUE(page.body.contains(part)) << part;

    // The sub-resources the page loads, which a fault can make fail.
    HttpResult style = http.get(standin().graph() + QStringLiteral("dialog/static/login.css"));
    EXPECT_EQ(style.status, 200);
    EXPECT_TRUE(style.header("Content-Type").startsWith("text/css"));
    EXPECT_TRUE(page.body.contains("/dialog/static/login.css"));
    HttpResult logo = http.get(standin().graph() + QStringLiteral("dialog/static/logo.png"));
    EXPECT_EQ(logo.status, 200);
    EXPECT_EQ(logo.header("Content-Type"), "image/png");
    // fromData() gives a null image for bytes it cannot decode, so this checks the content and not
    // only the declared type.
    EXPECT_FALSE(QImage::fromData(logo.body).isNull());
    EXPECT_TRUE(page.body.contains("/dialog/static/logo.png"));
    // Browsers fetch the icon by themselves; it must not fail either.
    EXPECT_EQ(http.get(standin().graph() + QStringLiteral("favicon.ico")).status, 200);
}

// Each row expects one of three outcomes: the form again (both flags false), a redirect with a
// token, or a redirect with an error. No row sets both flags.
TEST_F(LoginTest, SubmittingTheForm)
{
    struct Case
    {
        const char *name;
        QList<QPair<QString, QString>> fields;
        bool token; // redirected with a token
        bool denied; // redirected without one
    };
    const QString email = QString::fromUtf8(SharedStandin::Email);
    const QString password = QString::fromUtf8(SharedStandin::Password);
    // The rows pin down how strictly input is compared: the e-mail ignores case and surrounding
    // blanks, the password must match exactly. The last row shows that "cancel" wins even over
    // right credentials.
    const QList<Case> cases{
        {"right credentials", {{"email", email}, {"pass", password}, {"login", "1"}}, true, false},
        {"e-mail in other case, with blanks", {{"email", "  " + email.toUpper() + " "}, {"pass", password}, {"login", "1"}}, true, false},
        {"wrong password", {{"email", email}, {"pass", password + "x"}, {"login", "1"}}, false, false},
        {"password in other case", {{"email", email}, {"pass", password.toUpper()}, {"login", "1"}}, false, false},
        {"wrong e-mail", {{"email", "someone@example.test"}, {"pass", password}, {"login", "1"}}, false, false},
        {"empty fields", {{"email", ""}, {"pass", ""}, {"login", "1"}}, false, false},
        {"Don't allow", {{"email", ""}, {"pass", ""}, {"cancel", "1"}}, false, true},
        {"Don't allow with right credentials", {{"email", email}, {"pass", password}, {"cancel", "1"}}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpResult reply = submit(c.fields);
        QString location = QString::fromUtf8(reply.header("Location"));
        if (!c.token && !c.denied) {
            // Shown again with an error, as a normal page: the user can try again.
            EXPECT_EQ(reply.status, 200);
            EXPECT_TRUE(location.isEmpty());
            EXPECT_TRUE(reply.body.contains("id=\"error\""));
            EXPECT_TRUE(reply.body.contains("id=\"email\""));
            continue;
        }
        // A fatal check, because the code below cuts up the Location. It leaves the whole test, so
        // the rows after a failing one are not tried.
        ASSERT_EQ(reply.status, 302);
        ASSERT_TRUE(location.startsWith(successPage())) << location.toStdString();
        if (c.denied) {
            EXPECT_FALSE(location.contains(QLatin1String("access_token")));
            EXPECT_TRUE(location.contains(QLatin1String("error=access_denied")));
            continue;
        }
        // "#access_token=" up to "&", then the lifetime: what the client cuts out.
        QString prefix = successPage() + QStringLiteral("#access_token=");
        ASSERT_TRUE(location.startsWith(prefix)) << location.toStdString();
        // For "...#access_token=T&expires_in=5184000" the rest is "T&expires_in=5184000". Section
        // 0 to 0 gives "T", and section 1 onwards gives everything after the first "&", so an
        // extra parameter at the end would fail the comparison too. The lifetime is in seconds: 60
        // days of 86400.
        QString rest = location.mid(prefix.size());
        QString issued = rest.section('&', 0, 0);
        EXPECT_EQ(rest.section('&', 1), QStringLiteral("expires_in=5184000"));
        // Using the token in a request shows that the service accepts it, which its place in the
        // address alone does not.
        EXPECT_EQ(http.get(standin().graph() + QStringLiteral("me?access_token=") + issued).status, 200);
    }
}

TEST_F(LoginTest, TheSuccessPageIsAnHtmlPage)
{
    // The token travels after "#", a part that is not sent to a server, so the bare address asks
    // for the same page a successful login lands on.
    HttpResult page = http.get(successPage());
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("<title>Success</title>"));
}

// Each address breaks a different part of the accepted one: the host, the port, the path and the
// scheme. A comparison that skipped one of these parts would let its row through.
TEST_F(LoginTest, TokensAreOnlySentToOurOwnSuccessPage)
{
    const QString email = QString::fromUtf8(SharedStandin::Email);
    const QString password = QString::fromUtf8(SharedStandin::Password);
    // This value includes the port, so the last two addresses name the service's own listener and
    // are wrong only in path or scheme.
    QString domain = standin().value(QStringLiteral("domain"));
    for (const QString &redirect : {QStringLiteral("http://evil.example/connect/login_success.html"),
                                    QStringLiteral("http://127.0.0.1:1/connect/login_success.html"),
                                    QStringLiteral("http://") + domain + QStringLiteral("/elsewhere.html"),
                                    QStringLiteral("https://") + domain + QStringLiteral("/connect/login_success.html")}) {
        SCOPED_TRACE(redirect.toStdString());
        EXPECT_EQ(http.get(dialogUrl(redirect)).status, 400);
        // The credentials are right, so only the redirect can cause the refusal. The POST is
        // checked apart from the GET because a form can be posted without ever loading the dialog.
        HttpResult reply = submit({{"email", email}, {"pass", password}, {"login", "1"}}, redirect);
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(reply.header("Location").isEmpty());
    }
    // Without a client id there is no application to log in to.
    QString noClient = standin().value(QStringLiteral("dialog")) + QStringLiteral("?redirect_uri=") + successPage();
    EXPECT_EQ(http.get(noClient).status, 400);
}

TEST_F(LoginTest, WhatThePageShowsAgainIsEscaped)
{
    // The e-mail starts with a quote and ">", which would close the value attribute and its tag if
    // it were echoed as it is. The login fails, so the form comes back with the e-mail filled in.
    HttpResult reply = submit({{"email", "\"><script>alert(1)</script>"}, {"pass", "x"}, {"login", "1"}},
                              successPage());
    ASSERT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.body.contains("<script>"));
    // Without this check, a page that simply dropped the e-mail would pass the one above.
    EXPECT_TRUE(reply.body.contains("&quot;&gt;&lt;script&gt;"));
}

TEST_F(LoginTest, HttpsListenerHasAnUntrustedCertificateThatTestsCanTrust)
{
    QString secure = standin().value(QStringLiteral("https"));
    // The address is printed only because SharedStandin passes "--https"; without that option
    // value() returns an empty string and the test stops here.
    ASSERT_TRUE(secure.startsWith(QLatin1String("https://127.0.0.1:")));
    HttpResult untrusted = http.get(secure + QStringLiteral("dialog/oauth?client_id=1&redirect_uri=") + secure
                                    + QStringLiteral("connect/login_success.html"));
    // The handshake fails before any HTTP is exchanged, so the network error is compared and not a
    // status.
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);

    // Fetched from the control address, which is plain HTTP, so no trust is needed yet to obtain
    // the certificate.
    HttpResult pem = http.get(standin().control(QStringLiteral("certificate")));
    ASSERT_EQ(pem.status, 200);
    QList<QSslCertificate> certificates = QSslCertificate::fromData(pem.body, QSsl::Pem);
    ASSERT_EQ(certificates.size(), 1);
    HttpOptions options;
    options.trusted = certificates;
    // A client of its own: connections are reused by address, whatever their certificate rules.
    HttpClient trusting;
    // The redirect is the success page under the https address, which is accepted here. The https
    // scheme on the plain listener's port is refused, as TokensAreOnlySentToOurOwnSuccessPage
    // shows.
    HttpResult trusted = trusting.get(secure + QStringLiteral("dialog/oauth?client_id=1&redirect_uri=") + secure
                                  + QStringLiteral("connect/login_success.html"), options);
    EXPECT_EQ(trusted.status, 200) << trusted.errorText.toStdString();
    EXPECT_TRUE(trusted.body.contains("id=\"pass\""));
}

} // namespace
