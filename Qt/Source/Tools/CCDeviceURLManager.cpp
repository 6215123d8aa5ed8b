#include "CCDeviceURLManager.h"

#include "Engine/Source/CCEngine.h"
#include "Engine/Source/Tools/CCURLManager.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

CCDeviceURLManager::CCDeviceURLManager() : networkManager(new QNetworkAccessManager(this))
{
    // The system configuration is asked for every request, so a proxy auto-configuration
    // answer such as "PROXY x; DIRECT" keeps its order instead of ending on its last entry, and
    // per-address exceptions apply. The login page's browser reads the same configuration (it
    // would follow only an application-wide proxy instead, and none is ever set).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    connect(networkManager, &QNetworkAccessManager::finished, this, &CCDeviceURLManager::downloadFinished);
}

CCDeviceURLManager::~CCDeviceURLManager()
{
    forgetAll();
}

void CCDeviceURLManager::processRequest(CCURLRequest *request)
{
    const QUrl url = QUrl::fromEncoded(QByteArray(request->url.get(), request->url.length));
    // Addresses come from the service's replies: only web addresses are fetched, never a
    // local file or anything else the network manager happens to understand.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https"))
    {
        request->state = CCURLRequest::Failed;
        return;
    }
    request->state = CCURLRequest::InFlight;
    requests.add(request);

    QNetworkRequest get(url);
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request->followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    // Counts from the last bytes received, so a slow but moving transfer is never cut off;
    // a stalled one stops holding one of the two download slots.
    get.setTransferTimeout(inactivityTimeout);
    QNetworkReply *reply = networkManager->get(get);
    CCAssert(reply != nullptr, "../Source/Tools/CCDeviceURLManager.cpp", 44);
    inFlight.insert(reply, request);
}

void CCDeviceURLManager::forgetAll()
{
    const QList<QNetworkReply *> replies = inFlight.keys();
    inFlight.clear();
    requests.clear();
    for (QNetworkReply *reply : replies)
    {
        reply->abort();
        reply->deleteLater();
    }
}

void CCDeviceURLManager::downloadFinished(QNetworkReply *reply)
{
    CCURLRequest *request = inFlight.take(reply);
    if (request != nullptr)
    {
        for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs())
        {
            request->headerNames.add(new CCText(header.first.constData()));
            request->headerValues.add(new CCText(header.second.constData()));
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        request->httpStatus = status.isValid() ? status.toInt() : 0;
        if (reply->error() != QNetworkReply::NoError)
        {
            request->state = CCURLRequest::Failed;
        }
        else
        {
            const QByteArray body = reply->readAll();
            request->data.set(body.constData(), static_cast<int>(body.size()));
            request->state = CCURLRequest::Succeeded;
        }
        requests.remove(request);
        // The engine may be resting: a frame delivers the reply.
        CCEngine::Wake();
    }
    reply->deleteLater();
}
