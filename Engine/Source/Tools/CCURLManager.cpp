/*
 * Carries a request from a waiting queue, through a short list of current ones, to its callbacks.
 * requestURL queues it, or joins an equal one that still waits; updateNativeThread moves it to the
 * current list, tries its cache file and hands it to the downloader; updateEngineThread picks it
 * up once its state has passed InFlight, and finishURL settles the cache file, runs the callbacks
 * and deletes it. The queue is kept in descending priority, which the choice of the next request
 * relies on. nextWorkIn repeats the starting conditions of updateNativeThread, so change both
 * together.
 */
#include "CCURLManager.h"

#include "CCEngine.h"
#include "CCHostServices.h"
#include "Tools/CCFileManager.h"

#include <time.h>

#include <algorithm>

// Assertions here report this name with fixed positions: the numbers are the positions the
// program has always reported, not lines of this file.
static const char *urlManagerFile = "../../Engine/Source/Tools/CCURLManager.cpp";

static float engineLifetime()
{
    return gEngine != nullptr ? gEngine->time.lifetime : 0.0f;
}

// The host's monotonic clock as it reads now. Pacing is what the service sees: the moment each
// request leaves, not the start of the frame that sends it (frames differ in length).
static double sendingTime()
{
    CCEngineClock *clock = CCEngine::GetClock();
    return clock != nullptr ? clock->preciseNow() : static_cast<double>(engineLifetime());
}

CCURLRequest::CCURLRequest()
{
}

CCURLRequest::~CCURLRequest()
{
    CCDeleteList(callbacks);
    CCDeleteList(headerNames);
    CCDeleteList(headerValues);
}

static bool containsIgnoringCase(const char *text, const char *pattern)
{
    if (text == nullptr || pattern == nullptr)
    {
        return false;
    }
    const size_t patternLength = strlen(pattern);
    for (const char *at = text; *at != 0; ++at)
    {
        if (strncasecmp(at, pattern, patternLength) == 0)
        {
            return true;
        }
    }
    return patternLength == 0;
}

const char *CCURLRequest::findHeader(const char *name) const
{
    // Names and values are parallel lists, and the shorter one bounds the search. The first match
    // wins, so "length" finds "Content-Length".
    for (int i = 0; i < headerNames.length && i < headerValues.length; ++i)
    {
        if (containsIgnoringCase(headerNames.items[i]->get(), name))
        {
            return headerValues.items[i]->get();
        }
    }
    return nullptr;
}

CCURLManager::CCURLManager() : deviceURLManager(CCHostServices::Get().newDownloader()) {}

CCURLManager::~CCURLManager()
{
    // cancelAll still calls the downloader, so it has to run before the delete.
    cancelAll();
    delete deviceURLManager;
    deviceURLManager = nullptr;
    CCDeleteList(domainTimeouts);
}

void CCURLManager::setInactivityTimeout(int milliseconds)
{
    deviceURLManager->setInactivityTimeout(milliseconds);
}

void CCURLManager::insertByPriority(CCURLRequest *request)
{
    for (int i = 0; i < requestQueue.length; ++i)
    {
        // Strictly lower, so requests of equal priority keep their order of arrival: a 1 added to
        // 3, 1, 0 goes in at index 2, giving 3, 1, 1, 0.
        if (requestQueue.items[i] != request && requestQueue.items[i]->priority < request->priority)
        {
            requestQueue.add(request, i);
            return;
        }
    }
    requestQueue.add(request);
}

void CCURLManager::requestURL(const CCURLRequestDesc &description, CCURLCallback *callback)
{
    const char *url = description.url;
    const int priority = description.priority;
    const char *cacheFile = description.cacheFile;
    const bool checkCache = description.checkCache;
    const int cacheLife = description.cacheLife;
    const float delay = description.delay;
    const bool followRedirects = description.followRedirects;

    CCAssert(priority >= 0 && priority <= 4, urlManagerFile, 200);
    if (priority > 0)
    {
        priorityRequestPending = true;
    }

    CCNativeLockGuard lock;

    CCURLRequest *request = nullptr;
    for (int i = 0; i < requestQueue.length; ++i)
    {
        CCURLRequest *queued = requestQueue.items[i];
        CCAssert(queued != nullptr, urlManagerFile, 212);
        CCAssert(queued->state == CCURLRequest::NotStarted, urlManagerFile, 214);
        // A request already in currentRequests is not joined, so the same address is then fetched
        // again. Both flags must agree because they change which reply the callbacks get.
        if (queued->checkCache == checkCache && queued->followRedirects == followRedirects &&
            CCText::Equals(queued->url.get(), url))
        {
            request = queued;
            break;
        }
    }

    if (request != nullptr)
    {
        // The latest caller's priority wins, even a lower one, and the start time is then counted
        // afresh. With an equal priority the start time stays.
        if (request->priority != priority)
        {
            request->priority = priority;
            request->timeToStart = engineLifetime() + delay;
            const int index = requestQueue.find(request);
            if (priority > 0)
            {
                // A request that still fits between its neighbours stays put: in 3, 2, 1 the
                // middle one raised to 3 does not move, but raised to 4 it goes to the front.
                const bool afterOK = index == 0 || requestQueue.items[index - 1]->priority >= priority;
                const bool beforeOK = index == requestQueue.length - 1 || requestQueue.items[index + 1]->priority <= priority;
                if (!(afterOK && beforeOK))
                {
                    const bool removed = requestQueue.remove(request);
                    CCAssert(removed, urlManagerFile, 327);
                    insertByPriority(request);
                }
            }
            else
            {
                const bool removed = requestQueue.remove(request);
                CCAssert(removed, urlManagerFile, 291);
                requestQueue.add(request);
            }
        }
    }
    else
    {
        request = new CCURLRequest();
        request->url = url;
        request->priority = priority;
        request->checkCache = checkCache;
        request->cacheLife = cacheLife;
        request->timeToStart = engineLifetime() + delay;
        request->followRedirects = followRedirects;
        if (cacheFile != nullptr)
        {
            request->cacheFile = cacheFile;
        }
        if (priority > 0)
        {
            insertByPriority(request);
        }
        else
        {
            requestQueue.add(request);
        }
    }

    if (callback != nullptr)
    {
        callback->reply = request;
        request->callbacks.add(callback);
    }

    // A delayed request leaves this check to updateNativeThread. cacheChecked allows one look
    // before the network, so joining a request after a miss does not read the file again.
    if (request->checkCache && request->timeToStart <= engineLifetime() && !request->cacheChecked)
    {
        request->cacheChecked = true;
        if (loadFromCache(request, false))
        {
            const bool removed = requestQueue.remove(request);
            CCAssert(removed, urlManagerFile, 361);
            // finishURL asserts that it finds the request in currentRequests, so it passes through
            // that list even when both download places are taken.
            currentRequests.add(request);
            finishURL(request);
            return;
        }
    }
    // Asked for between frames (a page's reply, a test), it still needs a frame to start.
    CCEngine::Wake();
}

void CCURLManager::setDomainTimeout(const char *domain, float seconds)
{
    for (int i = 0; i < domainTimeouts.length; ++i)
    {
        if (CCText::Equals(domainTimeouts.items[i]->domain.get(), domain))
        {
            return;
        }
    }
    DomainTimeout *entry = new DomainTimeout();
    entry->domain = domain;
    entry->timeout = seconds;
    domainTimeouts.add(entry);
}

// A miss leaves the request untouched; a hit gives it the file's bytes and the state Cached. An
// empty file counts as a miss.
bool CCURLManager::loadFromCache(CCURLRequest *request, bool anyAge)
{
    if (request->cacheFile.isEmpty())
    {
        return false;
    }
    CCData data;
    struct stat info;
    const int size = CCFileManager::GetCachedFile(request->cacheFile.get(), data, false, &info);
    if (size <= 0)
    {
        return false;
    }
    // A cacheLife of -1 lifts the age limit, and so does anyAge, used after a failed download.
    // Otherwise the limit itself is already too old: with 60, a file of age 59 is used and one of
    // 60 is not.
    if (!anyAge && request->cacheLife != -1)
    {
        const time_t age = time(nullptr) - info.st_mtime;
        if (age >= static_cast<time_t>(request->cacheLife))
        {
            return false;
        }
    }
    request->state = CCURLRequest::Cached;
    request->data.set(data.buffer, size);
    return true;
}

void CCURLManager::updateNativeThread()
{
    if (requestQueue.length > 0 && deviceURLManager->readyToRequest())
    {
        while (currentRequests.length < 2 && requestQueue.length > 0)
        {
            CCNativeLockGuard lock;
            CCURLRequest *next = requestQueue.items[0];
            CCAssert(next->state == CCURLRequest::NotStarted, urlManagerFile, 65);
            // The second place is kept for priorities above 0. With nothing current, a queue of 2,
            // 1, 0 yields the 2 and the 1, whereas 2, 0, 0 yields just the 2.
            if (currentRequests.length == 1 && next->priority == 0)
            {
                break;
            }
            const bool removed = requestQueue.remove(next);
            CCAssert(removed, urlManagerFile, 78);
            currentRequests.add(next);
        }
    }

    const float now = engineLifetime();
    for (int i = 0; i < currentRequests.length; ++i)
    {
        CCURLRequest *request = currentRequests.items[i];
        if (request->state != CCURLRequest::NotStarted || request->timeToStart > now)
        {
            continue;
        }
        CCNativeLockGuard lock;
        if (request->checkCache && !request->cacheChecked)
        {
            request->cacheChecked = true;
            if (loadFromCache(request, false))
            {
                continue;
            }
        }

        DomainTimeout *domain = nullptr;
        for (int d = 0; d < domainTimeouts.length; ++d)
        {
            // The first entry whose text occurs in the address decides, so a shorter name
            // registered earlier hides a longer one containing it.
            if (CCText::Contains(request->url.get(), domainTimeouts.items[d]->domain.get()))
            {
                domain = domainTimeouts.items[d];
                break;
            }
        }
        const double sending = sendingTime();
        // With a timeout of 2 and the last sending at 50.0, a request is held at 51.5 and may go
        // at 52.0. The other current requests are still tried.
        if (domain != nullptr && domain->sent && domain->lastRequestTime + domain->timeout > sending)
        {
            continue;
        }

        request->timeStarted = now;
        if (domain != nullptr)
        {
            domain->lastRequestTime = sending;
            domain->sent = true;
        }
        deviceURLManager->processRequest(request);
    }
}

double CCURLManager::nextWorkIn() const
{
    if (requestQueue.length > 0 && deviceURLManager->readyToRequest() && currentRequests.length < 2 &&
        (currentRequests.length == 0 || requestQueue.items[0]->priority > 0))
    {
        return 0.0;
    }
    double next = CCEngine::Never;
    // timeToStart counts engine lifetime while the pace counts the sending clock, so each becomes
    // seconds remaining on its own scale before they are compared.
    const double lifetime = gEngine != nullptr ? gEngine->lifetimeNow() : 0.0;
    const double sending = sendingTime();
    for (int i = 0; i < currentRequests.length; ++i)
    {
        const CCURLRequest *request = currentRequests.items[i];
        if (request->state > CCURLRequest::InFlight)
        {
            return 0.0;
        }
        if (request->state != CCURLRequest::NotStarted)
        {
            continue;
        }
        double wait = static_cast<double>(request->timeToStart) - lifetime;
        // A cache check may answer it when it starts, whatever the domain's pace.
        if (!request->checkCache || request->cacheChecked)
        {
            for (int d = 0; d < domainTimeouts.length; ++d)
            {
                const DomainTimeout *domain = domainTimeouts.items[d];
                if (CCText::Contains(request->url.get(), domain->domain.get()))
                {
                    if (domain->sent)
                    {
                        // Both limits must have passed, so the longer one counts: 2 seconds of
                        // delay left and a pace of 5 last started 1 second ago give 4.
                        wait = std::max(wait, domain->lastRequestTime + static_cast<double>(domain->timeout) - sending);
                    }
                    break;
                }
            }
        }
        next = std::min(next, std::max(0.0, wait));
    }
    return next;
}

void CCURLManager::updateEngineThread()
{
    if (currentRequests.length == 0)
    {
        return;
    }
    CCNativeLockGuard lock;
    // Each finished request leaves the list before its callbacks run: a callback may cancel
    // everything, and must not pull the request being delivered out from under us.
    for (int i = 0; i < currentRequests.length;)
    {
        CCURLRequest *request = currentRequests.items[i];
        if (request->state > CCURLRequest::InFlight)
        {
            finishURL(request);
            // No step forward: the finished request has left the list, so index i now refers to
            // another one or to the end.
            continue;
        }
        ++i;
    }
}

void CCURLManager::finishURL(CCURLRequest *request)
{
    const bool removed = currentRequests.remove(request);
    CCAssert(removed, urlManagerFile, 436);

    if (!request->cacheFile.isEmpty())
    {
        if (request->state == CCURLRequest::Succeeded)
        {
            bool store = true;
            CCText replacement;
            for (int i = 0; i < request->callbacks.length && store; ++i)
            {
                // The first refusal ends the loop and nothing is stored. The callbacks share one
                // replacement, so a later one can overwrite an earlier one's.
                store = request->callbacks.items[i]->prepareCacheData(*request, replacement);
            }
            if (store)
            {
                if (replacement.buffer != nullptr)
                {
                    CCFileManager::SaveCachedFile(request->cacheFile.get(), replacement.get(), replacement.length + 1);
                }
                else
                {
                    CCFileManager::SaveCachedFile(request->cacheFile.get(), request->data.buffer, request->data.length);
                }
            }
        }
        else if (request->state == CCURLRequest::Failed)
        {
            // Any age will do here. loadFromCache sets Cached, so the state is corrected after it;
            // on a miss it stays Failed, and the callbacks run all the same.
            if (loadFromCache(request, true))
            {
                request->state = CCURLRequest::CachedAfterFailure;
            }
        }
    }

    // The request is deleted right after this loop, together with its callbacks, so whatever they
    // want to keep must be copied before run returns.
    for (int i = 0; i < request->callbacks.length; ++i)
    {
        request->callbacks.items[i]->run();
    }
    delete request;

    if (priorityRequestPending)
    {
        updatePriorityPending();
    }
}

void CCURLManager::updatePriorityPending()
{
    // When finishURL calls this, the finished request has already left currentRequests and does
    // not count; a priority above 0 in either list sets the flag again.
    priorityRequestPending = false;
    for (int i = 0; i < requestQueue.length && !priorityRequestPending; ++i)
    {
        priorityRequestPending = requestQueue.items[i]->priority > 0;
    }
    for (int i = 0; i < currentRequests.length && !priorityRequestPending; ++i)
    {
        priorityRequestPending = currentRequests.items[i]->priority > 0;
    }
}

void CCURLManager::cancelAll()
{
    CCNativeLockGuard lock;
    if (deviceURLManager != nullptr)
    {
        // The downloader is told to forget first, because the requests it was handed are deleted
        // next.
        deviceURLManager->forgetAll();
    }
    CCDeleteList(currentRequests);
    CCDeleteList(requestQueue);
    priorityRequestPending = false;
}
