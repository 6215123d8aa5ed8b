// The engine's only way to fetch anything over the network: a priority queue of requests, at
// most two downloads at a time, cache files answered before the network and used after a
// failure, and pacing for throttled domains.
#ifndef CCURLMANAGER_H
#define CCURLMANAGER_H

#include "Tools/CCBaseTypes.h"

class CCURLCallback;
class CCDownloader;

class CCURLRequest
{
public:
    // Every state from Succeeded on has a body to use (HasSucceeded), so the order matters.
    // Which step sets each one:
    enum RequestState
    {
        // requestURL, when it queues the request.
        NotStarted = 0,
        // The downloader, when the native step (updateNativeThread) hands the request to it.
        InFlight = 1,
        // The downloader, when the transfer fails or the address is no web address.
        Failed = 2,
        // A callback of the engine step, for a body it cannot use (CCFBApi's: a service error).
        Rejected = 4,
        // The downloader, when the reply is complete.
        Succeeded = 5,
        // requestURL itself or the native step, when the cache file answers before the network.
        Cached = 6,
        // The engine step (updateEngineThread), when an older cache file answers a failure.
        CachedAfterFailure = 7,
    };

    CCURLRequest();
    ~CCURLRequest();
    CCURLRequest(const CCURLRequest &) = delete;
    CCURLRequest &operator=(const CCURLRequest &) = delete;

    // Whether the request ended with a body: from the network or from the cache.
    static bool HasSucceeded(int state) { return state >= Succeeded; }
    bool succeeded() const { return HasSucceeded(state); }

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

// A download to make: the address and whatever differs from the defaults, set by name:
//   CCURLRequestDesc request;
//   request.url = address;
//   request.cacheFile = file;
//   gEngine->urlManager->requestURL(request, new DoneCallback());
struct CCURLRequestDesc
{
    const char *url = nullptr;
    // 0 to 4, highest first; while one above 0 waits, those of priority 0 are held back.
    int priority = 0;
    // The cache file (a name below the root) the body is saved to, and answered from when the
    // download fails; null: none.
    const char *cacheFile = nullptr;
    // Answer from the cache file before asking the network, when it is younger than cacheLife
    // seconds (0: any age).
    bool checkCache = false;
    int cacheLife = 0;
    // Seconds from now before the download may start.
    float delay = 0.0f;
    // False: a redirect is answered as it is, its "Location" for the caller to read.
    bool followRedirects = true;
};

class CCURLManager
{
public:
    CCURLManager();
    virtual ~CCURLManager();
    CCURLManager(const CCURLManager &) = delete;
    CCURLManager &operator=(const CCURLManager &) = delete;

    // The callback (owned from here on, may be null) runs with the finished request, in the
    // engine step of a later frame; or before requestURL returns, when the request may answer
    // from its cache file and the file is fresh enough.
    void requestURL(const CCURLRequestDesc &request, CCURLCallback *callback);
    void requestURL(const char *url, CCURLCallback *callback = nullptr, int priority = 0)
    {
        CCURLRequestDesc request;
        request.url = url;
        request.priority = priority;
        requestURL(request, callback);
    }

    void setDomainTimeout(const char *domain, float seconds);
    int queuedCount() const { return requestQueue.length; }

    // Host side of a frame: choose and start downloads.
    void updateNativeThread();
    // Engine side of a frame: deliver finished requests.
    void updateEngineThread();
    // Seconds until a frame has work for the manager: 0 when a finished request waits to be
    // delivered or a request can be chosen or sent now; the time until the earliest chosen
    // request may start (its delay, its domain's pace); CCEngine::Never when the rest are in
    // flight (their replies wake the engine) or there are none.
    double nextWorkIn() const;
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

    // The host's half, which sends the GETs (CCHostServices.h).
    CCDownloader *deviceURLManager = nullptr;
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
