// The login page: an embedded browser on the service's OAuth dialog. It fills in the login
// remembered from last time, follows the pages of the login and closes itself as soon as the
// service redirects to its login-success page, handing the token to the Graph client.
#ifndef CCFBWEBVIEW_H
#define CCFBWEBVIEW_H

#include "CCMainWindow.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;
class CCFBWebPage;

class CCFBWebView : public QObject, public MainWindowChild
{
    Q_OBJECT
public:
    explicit CCFBWebView(QWidget *parent);
    ~CCFBWebView() override;

    // The host job of a login: hides the GL view and stacks a new login page on the window.
    static void Open();
    // The open login page, or null.
    static CCFBWebView *Current() { return current; }

    // The text as a JavaScript string literal that no quote, backslash or line break can end.
    static QString ScriptLiteral(const QString &text);

    // The remembered login: the e-mail address from "cache/fb.login"; a legacy file of two
    // lines also gives the password, which then moves into the credential store.
    static void ReadRememberedLogin(QString &email, QString &password, bool &legacy);

    void resizeChild(int x, int y, int width, int height) override;

    QWidget *parentWindow;
    QString savedTitle;
    QString email;
    QString password;
    // The address remembered when the view opened, whose stored password goes if the user
    // clears or changes the address.
    QString rememberedEmail;
    QWebEngineView *webView = nullptr;
    QWebEngineProfile *profile = nullptr;
    CCFBWebPage *page = nullptr;
    int progress = 0;
    bool closed = false;

public slots:
    void certificateError(const QWebEngineCertificateError &error);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void urlChanged(const QUrl &url);
    void finishLoading(bool ok);
    void setProgress(int value);
    void adjustTitle();
    void contentsChanged();

private:
    friend class CCFBWebPage;

    void loadURL(const QString &address);
    // True (and the view closing) once the address is the login-success page.
    bool checkLoginURL(const QUrl &url);
    void consoleMessage(const QString &message);
    bool onLoginHost() const;
    void fillForm();
    void failLogin();
    void closeView();

    static CCFBWebView *current;
};

#endif
