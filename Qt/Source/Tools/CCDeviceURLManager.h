// The host half of the URL manager: HTTP GETs through Qt's network access manager and the
// system's proxy configuration.
#ifndef CCDEVICEURLMANAGER_H
#define CCDEVICEURLMANAGER_H

#include "Tools/CCBaseTypes.h"

#include <QHash>
#include <QObject>

class CCURLRequest;
class QNetworkAccessManager;
class QNetworkReply;

class CCDeviceURLManager : public QObject
{
    Q_OBJECT
public:
    CCDeviceURLManager();
    ~CCDeviceURLManager() override;

    bool readyToRequest() const { return true; }
    void processRequest(CCURLRequest *request);
    // Forgets every request in flight; their replies are dropped when they arrive.
    void forgetAll();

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
