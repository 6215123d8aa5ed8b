// The host half of the URL manager, the engine's downloader (CCHostServices.h): HTTP GETs
// through Qt's network access manager and the system's proxy configuration.
#ifndef CCDEVICEURLMANAGER_H
#define CCDEVICEURLMANAGER_H

#include "Engine/Source/CCHostServices.h"

#include <QHash>
#include <QObject>

class CCURLRequest;
class QNetworkAccessManager;
class QNetworkReply;

class CCDeviceURLManager : public QObject, public CCDownloader
{
    Q_OBJECT
public:
    CCDeviceURLManager();
    ~CCDeviceURLManager() override;

    void processRequest(CCURLRequest *request) override;
    void forgetAll() override;
    void setInactivityTimeout(int milliseconds) override { inactivityTimeout = milliseconds; }

    QNetworkAccessManager *networkManager;
    CCList<CCURLRequest *> requests;

    // Milliseconds a transfer may go without receiving anything before it is abandoned.
    int inactivityTimeout = 60000;

public slots:
    void downloadFinished(QNetworkReply *reply);

private:
    // Replies are matched to requests by the reply object: after a redirect the reply's
    // address is no request's address any more.
    QHash<QNetworkReply *, CCURLRequest *> inFlight;
};

#endif
