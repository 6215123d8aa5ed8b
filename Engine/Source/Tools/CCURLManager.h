// The engine's only way to fetch anything over the network: a priority queue of requests, at
// most two downloads at a time, cache files answered before the network and used after a
// failure, and pacing for throttled domains.
#ifndef CCURLMANAGER_H
#define CCURLMANAGER_H

#include "Tools/CCBaseTypes.h"

class CCURLCallback;
class CCDeviceURLManager;

class CCURLRequest
{
public:
    // Callers compare with Succeeded, so the order matters.
    enum RequestState
    {
        NotStarted = 0,
        InFlight = 1,
        Failed = 2,
        Rejected = 4,
        Succeeded = 5,
        Cached = 6,
        CachedAfterFailure = 7,
    };

    CCURLRequest();
    ~CCURLRequest();
    CCURLRequest(const CCURLRequest &) = delete;
    CCURLRequest &operator=(const CCURLRequest &) = delete;

    // The value of the first response header whose name contains the given text (case does
    // not matter: HTTP/2 delivers names in lower case); null when there is none.
    const char *findHeader(const char *name) const;

    CCText url;
    int priority = 0;
    CCList<CCURLCallback *> callbacks;
    RequestState state = NotStarted;
    CCText cacheFile;
    bool checkCache = false;
    int cacheLife = 0;
    bool cacheChecked = false;
    float timeToStart = 0.0f;
    float timeStarted = -1.0f;
    CCData data;
    CCList<CCText *> headerNames;
    CCList<CCText *> headerValues;

    // The HTTP status of the reply, 0 when none arrived (network failure, cache).
    int httpStatus = 0;
    // Whether the host follows HTTP redirects by itself. A request that wants to read the
    // "Location" of a redirect turns this off.
    bool followRedirects = true;
};

// Run with the finished request; deleted by the manager after it has run.
class CCURLCallback : public CCLambdaCallback
{
public:
    // A successful body is about to be written to the request's cache file. Returning false
    // keeps the cache file as it is; a callback may instead hand back other bytes to store in
    // place of the body (the body delivered to it stays as received).
    virtual bool prepareCacheData(const CCURLRequest &, CCText &replacement)
    {
        (void)replacement;
        return true;
    }

    CCURLRequest *reply = nullptr;
};

class CCURLManager
{
public:
    CCURLManager();
    virtual ~CCURLManager();
    CCURLManager(const CCURLManager &) = delete;
    CCURLManager &operator=(const CCURLManager &) = delete;

    void requestURL(const char *url, CCURLCallback *callback, int priority, const char *cacheFile,
                    bool checkCache, int cacheLife, float delay, bool followRedirects = true);
    void requestURL(const char *url, CCURLCallback *callback = nullptr, int priority = 0)
    {
        requestURL(url, callback, priority, nullptr, false, 0, 0.0f);
    }

    void setDomainTimeout(const char *domain, float seconds);
    int queuedCount() const { return requestQueue.length; }

    // Host side of a frame: choose and start downloads.
    void updateNativeThread();
    // Engine side of a frame: deliver finished requests.
    void updateEngineThread();
    // Drops every queued and current request without running its callbacks.
    void cancelAll();

    // How long a transfer may go without receiving anything before it counts as failed.
    void setInactivityTimeout(int milliseconds);

    struct DomainTimeout
    {
        CCText domain;
        float timeout = 0.0f;
        // When the last request to the domain was handed to the network, on the engine clock's
        // monotonic reading; meaningful once sent is set.
        double lastRequestTime = 0.0;
        bool sent = false;
    };

    CCDeviceURLManager *deviceURLManager = nullptr;
    CCList<CCURLRequest *> currentRequests;
    CCList<CCURLRequest *> requestQueue;
    bool priorityRequestPending = false;
    CCList<DomainTimeout *> domainTimeouts;

private:
    bool loadFromCache(CCURLRequest *request, bool anyAge);
    void finishURL(CCURLRequest *request);
    void insertByPriority(CCURLRequest *request);
    void updatePriorityPending();
};

#endif
