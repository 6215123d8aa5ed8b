/*
 * Signs the user in through a browser page, then answers Graph and picture requests from cached
 * files or the network. Request() and RequestURL() try the cache first unless a refresh is forced,
 * give a failed answer when there is no token or URL manager, and otherwise download through a
 * wrapper that screens the reply. Picture downloads use a callback that checks that the receiver
 * still exists, follows a redirect itself and stores the file before reporting success. All of
 * them depend on the shared access token, which a login sets and Logout() clears.
 */
#include "CCFBApi.h"

#include "CCEngine.h"
#include "CCHostServices.h"
#include "Tools/CCFileManager.h"

#include <stdio.h>
#include <string>

CCText CCFBApi::accessToken;
// Non-null from LaunchBrowser() until the engine-thread task of onBrowserClosed() takes it, which
// limits logins to one at a time.
CCLambdaCallback *CCFBApi::browserCallback = nullptr;

static const char *loginFile = "cache/fb.login";

// ---------------------------------------------------------------------------------------------
// Login

CCText CCFBApi::GetLoginURL()
{
    CCText url(settings.oauthDialogURL);
    url += "?client_id=";
    url += settings.clientID;
    url += "&redirect_uri=";
    url += settings.loginSuccessURL;
    url += "&type=user_agent&display=popup&scope=";
    url += settings.scope;
    return url;
}

// Returns true for any address that begins with the success address, even one without a token.
// True therefore means that the login page has finished, not that the user is signed in; without a
// token in the address, accessToken keeps its earlier value.
bool CCFBApi::ProcessLoginURL(const char *url)
{
    if (url == nullptr || settings.loginSuccessURL.isEmpty() || !CCText::StartsWith(url, settings.loginSuccessURL.get()))
    {
        return false;
    }
    // The search starts past the matched prefix. From "#access_token=abc&expires_in=60" the token
    // is "abc"; with no "&" after it, the token runs to the end of the address.
    const char *found = strstr(url + settings.loginSuccessURL.length, "#access_token=");
    if (found != nullptr)
    {
        const char *value = found + strlen("#access_token=");
        const char *end = strchr(value, '&');
        CCText token;
        token.set(value, end != nullptr ? static_cast<int>(end - value) : static_cast<int>(strlen(value)));
        accessToken = token;
    }
    return true;
}

void CCFBApi::SetAccessToken(const char *token)
{
    accessToken = token != nullptr ? token : "";
}

// Sets skipRender for as long as the login page is up, so onBrowserClosed() must follow to reset
// it. With a login already pending, or without an engine, the call returns at once and does not
// keep the callback.
void CCFBApi::LaunchBrowser(CCLambdaCallback *callback)
{
    if (browserCallback != nullptr || gEngine == nullptr)
    {
        return;
    }
    gEngine->skipRender = true;
    browserCallback = callback;

    class ThreadCallback : public CCLambdaCallback
    {
    public:
        void run() override { CCHostServices::Get().openLoginPage(); }
    };
    gEngine->runOnNativeThread(new ThreadCallback());
}

// Undoes what LaunchBrowser() set up and passes its callback to the engine thread. The callback
// runs whether or not a token arrived, so it has to check the outcome for itself.
void CCFBApi::onBrowserClosed()
{
    if (gEngine != nullptr)
    {
        gEngine->skipRender = false;
    }
    CCHostServices::Get().showEngineView();
    if (browserCallback != nullptr && gEngine != nullptr)
    {
        class ThreadCallback : public CCLambdaCallback
        {
        public:
            void run() override
            {
                if (HasAccessToken() && gEngine != nullptr && gEngine->urlManager != nullptr)
                {
                    gEngine->urlManager->setDomainTimeout(settings.serviceDomain.get(), 1.0f);
                }
                CCLambdaCallback *callback = browserCallback;
                // Cleared before the run, so that the callback can call LaunchBrowser() again.
                browserCallback = nullptr;
                if (callback != nullptr)
                {
                    callback->run();
                }
            }
        };
        gEngine->engineThreadCallback(new ThreadCallback());
    }
}

// The token is cleared first, so a request made from here on finds none, and then the URL
// manager's requests are cancelled. The login file must be read before it is deleted, because the
// stored password can only be looked up by its first line.
void CCFBApi::Logout()
{
    accessToken = "";
    if (gEngine != nullptr && gEngine->urlManager != nullptr)
    {
        gEngine->urlManager->cancelAll();
    }

    if (CCFileManager::DoesCachedFileExist(loginFile))
    {
        CCData data;
        if (CCFileManager::GetCachedFile(loginFile, data, false) > 0)
        {
            // The password is kept under the e-mail address, the file's first line.
            CCText email(data.buffer);
            CCList<char *> *lines = email.split("\n");
            if (lines->length > 0 && lines->items[0][0] != 0)
            {
                CCHostServices::Get().forgetPassword(lines->items[0]);
            }
            delete lines;
        }
        CCFileManager::DeleteCachedFile(loginFile);
    }
    // The user's own data: who they are, their friends, and those who left them and when.
    for (const char *file : {"cache/api/me.txt", "cache/api/me.friends.txt", "cache/formerFriends.txt",
                             "cache/formerFriendsDates.txt"})
    {
        if (CCFileManager::DoesCachedFileExist(file))
        {
            CCFileManager::DeleteCachedFile(file);
        }
    }
}

// Judges by the cached profile alone, which Logout() deletes. It can be true while accessToken is
// empty, in which case requests are answered from the cache or fail.
bool CCFBApi::HasCachedLogin()
{
    return CCFileManager::DoesCachedFileExist("cache/api/me.txt");
}

// ---------------------------------------------------------------------------------------------
// Graph requests

namespace
{
// What the URL manager sees of every Graph request: screens the reply and hands it on.
class CCFBCallback : public CCURLCallback
{
public:
    // Owns the target: run() deletes it after the hand-over, and the destructor does so if run()
    // was never reached.
    explicit CCFBCallback(CCURLCallback *target) : target(target) {}
    ~CCFBCallback() override { delete target; }

    bool prepareCacheData(const CCURLRequest &request, CCText &replacement) override
    {
        // An error or a garbled body must never replace a good reply: an expired token or a
        // broken connection would otherwise wipe what a later offline start shows. The
        // service's "next" links carry the token.
        if (CCFBApi::IsRejectedBody(request.data.buffer) || !CCFBApi::IsUsableBody(request.data.buffer))
        {
            return false;
        }
        CCFBApi::BlankAccessTokens(replacement, request.data.buffer != nullptr ? request.data.buffer : "");
        return true;
    }

    void run() override
    {
        const char *problem = nullptr;
        if (reply->succeeded())
        {
            if (CCFBApi::IsRejectedBody(reply->data.buffer))
            {
                problem = "service error";
            }
            else if (!CCFBApi::IsUsableBody(reply->data.buffer))
            {
                problem = "not a JSON object";
            }
            if (problem != nullptr)
            {
                // Changed before the target runs, so that the target sees a refused body as
                // Rejected although the transfer itself succeeded.
                reply->state = CCURLRequest::Rejected;
            }
        }
        if (problem != nullptr || reply->state == CCURLRequest::Failed ||
            reply->state == CCURLRequest::CachedAfterFailure)
        {
            CCFBApi::ReportFailure("reply", *reply, problem);
        }
        target->reply = reply;
        target->run();
        delete target;
        // Null keeps the destructor from deleting the target a second time.
        target = nullptr;
    }

private:
    CCURLCallback *target;
};
} // namespace

// True means that the callback has been taken over and its reply will have the state Cached. False
// leaves the callback with the caller, who must answer it another way; a missing, empty, rejected
// or unusable file gives false, and so does a missing engine.
bool CCFBApi::ProcessCache(const char *address, const char *cacheFile, CCURLCallback *callback, int priority)
{
    CCData data;
    const int size = CCFileManager::GetCachedFile(cacheFile, data, false);
    // Saved bodies end in a zero byte: a file holding only that is an empty body.
    if (size <= 0 || data.buffer[0] == 0 || gEngine == nullptr)
    {
        return false;
    }
    // A stored error (from an older run) or a damaged file is no answer: ask the network instead.
    if (IsRejectedBody(data.buffer) || !IsUsableBody(data.buffer))
    {
        return false;
    }

    CCURLRequest *request = new CCURLRequest();
    request->url = address;
    request->cacheFile = cacheFile;
    request->state = CCURLRequest::Cached;
    request->data.set(data.buffer, size);
    callback->reply = request;

    class NextUpdate : public CCLambdaCallback
    {
    public:
        explicit NextUpdate(CCURLCallback *callback) : callback(callback) {}
        // Frees the callback and its reply if this task is destroyed without having run. After a
        // run the pointer is null, because run() has freed both itself.
        ~NextUpdate() override
        {
            if (callback != nullptr)
            {
                delete callback->reply;
                delete callback;
            }
        }
        void run() override
        {
            callback->run();
            delete callback->reply;
            delete callback;
            callback = nullptr;
        }
        bool changesView() const override { return callback == nullptr || callback->changesView(); }

    private:
        CCURLCallback *callback;
    };
    gEngine->runOnEngineThread(new NextUpdate(callback), priority > 0 ? 0 : -1);
    return true;
}

// Runs and deletes the callback before returning, unlike a cache hit, which is handed to the
// engine thread. Whoever calls Request() or RequestURL() must therefore be ready for an answer
// inside that very call. The reply has no body and is gone once the callback returns.
void CCFBApi::AnswerOffline(const char *address, const char *cacheFile, CCURLCallback *callback)
{
    CCURLRequest *request = new CCURLRequest();
    request->url = address;
    request->cacheFile = cacheFile;
    request->state = CCURLRequest::Failed;
    callback->reply = request;
    callback->run();
    delete request;
    delete callback;
}

// Takes ownership of the callback on every path: the cache task, AnswerOffline() or the
// CCFBCallback wrapper deletes it, so the caller must not touch it afterwards.
void CCFBApi::Request(CCURLCallback *callback, const CCFBRequest &request)
{
    const char *path = request.path;
    const int priority = request.priority;
    const int limit = request.limit;
    const int offset = request.offset;
    CCText address(settings.graphURL);
    address += path;
    CCText cacheFile;
    APICacheFile(cacheFile, path, limit, offset);

    // cacheOnly outranks forceRefresh: with both set the cache is still read, and no download
    // follows.
    if ((!request.forceRefresh || request.cacheOnly) && ProcessCache(address.get(), cacheFile.get(), callback, priority))
    {
        return;
    }
    if (request.cacheOnly || !HasAccessToken() || gEngine == nullptr || gEngine->urlManager == nullptr)
    {
        AnswerOffline(address.get(), cacheFile.get(), callback);
        return;
    }

    // The token is added only now, so the cached and offline answers above carry the bare address.
    // It opens the query with "?", so the path must not bring a query of its own. A limit of 50
    // and an offset of 100 then add "&limit=50&offset=100", while -1 leaves either one out.
    address += "?access_token=";
    address += accessToken;
    if (limit != -1)
    {
        address += "&limit=";
        address += limit;
    }
    if (offset != -1)
    {
        address += "&offset=";
        address += offset;
    }
    if (priority > 0)
    {
        // Only the path is printed, because the address holds the token by now.
        printf("CCFBApi::Request %s \n", path);
    }
    CCURLRequestDesc download;
    download.url = address.get();
    download.priority = priority;
    download.cacheFile = cacheFile.get();
    download.cacheLife = -1;
    download.delay = request.delay;
    gEngine->urlManager->requestURL(download, new CCFBCallback(callback));
}

void CCFBApi::RequestURL(CCURLCallback *callback, const char *url, int priority, bool forceRefresh, float delay,
                         bool cacheOnly)
{
    CCText cacheFile;
    URLCacheFile(cacheFile, url);

    if ((!forceRefresh || cacheOnly) && ProcessCache(url, cacheFile.get(), callback, priority))
    {
        return;
    }
    if (cacheOnly || !HasAccessToken() || gEngine == nullptr || gEngine->urlManager == nullptr)
    {
        AnswerOffline(url, cacheFile.get(), callback);
        return;
    }
    // The token goes only to the Graph host the settings name, never to wherever a reply's
    // link points.
    if (!CCText::StartsWith(url, settings.graphURL.get()))
    {
        CCText printable;
        Redacted(printable, url);
        printf("CCFBApi::RequestURL refused an address outside the Graph host: %s\n", printable.get());
        AnswerOffline(url, cacheFile.get(), callback);
        return;
    }

    // The address may arrive with a token of its own, which must not be sent beside the current
    // one. The separator depends on what is left: "&" after an existing query such as "?limit=50",
    // otherwise "?".
    std::string address = WithoutTokenParameter(url);
    address += address.find('?') == std::string::npos ? "?" : "&";
    address += "access_token=";
    address += accessToken.get();
    CCURLRequestDesc download;
    download.url = address.c_str();
    download.priority = priority;
    download.cacheFile = cacheFile.get();
    download.cacheLife = -1;
    download.delay = delay;
    gEngine->urlManager->requestURL(download, new CCFBCallback(callback));
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace
{
class CCFBPhotoCallback : public CCURLCallback
{
public:
    // The kind selects the stage: "photoHeader" expects a redirect and starts a second callback of
    // kind "photoDownload", which expects the picture itself. The receiver is not owned.
    CCFBPhotoCallback(CCFBApiInterface *receiver, const char *kind, const char *photoID, const char *filename)
        : receiver(receiver), receiverReference(receiver), kind(kind), photoID(photoID), filename(filename)
    {
    }

    void run() override
    {
        // The receiver can be gone by the time the reply arrives, so the reference is tested
        // before the pointer is used.
        if (!receiverReference.isActive())
        {
            printf("CCFBApiInterface::Rejected callback \n");
            return;
        }
        CCText address;
        CCFBApi::Redacted(address, reply->url.get());

        if (kind == "photoHeader" && reply->state == CCURLRequest::Succeeded)
        {
            const char *location = reply->findHeader("Location");
            if (location != nullptr && location[0] != 0 && gEngine != nullptr && gEngine->urlManager != nullptr)
            {
                CCText target;
                resolve(target, location, reply->url.get());
                gEngine->urlManager->requestURL(target.get(),
                                                new CCFBPhotoCallback(receiver, "photoDownload", photoID.get(), filename.get()), 4);
                // The second callback now owes the receiver its answer, so this one leaves without
                // reporting.
                return;
            }
            // Answered without a redirect: only a picture in the reply itself is a success.
        }
        else if (reply->state != CCURLRequest::Succeeded)
        {
            CCFBApi::ReportFailure("picture", *reply, nullptr);
            receiver->FBApiPhoto(reply->state, address.get(), photoID.get(), filename.get());
            return;
        }

        // The transfer worked, so what remains in doubt is the content: the answer is Rejected
        // unless the success return below is reached.
        int state = CCURLRequest::Rejected;
        const char *problem = "not a picture";
        if (isPicture(*reply))
        {
            bool saved;
            {
                // The inner braces release the lock before the receiver is told of the success.
                CCNativeLockGuard lock;
                saved = CCFileManager::SaveCachedFile(filename.get(), reply->data.buffer, reply->data.length);
            }
            if (saved)
            {
                receiver->FBApiPhoto(CCURLRequest::Succeeded, address.get(), photoID.get(), filename.get());
                return;
            }
            CCNativeLockGuard lock;
            CCFileManager::SaveCachedFile(filename.get(), reply->data.buffer, reply->data.length);
            problem = "not saved";
        }
        reply->state = static_cast<CCURLRequest::RequestState>(state);
        CCFBApi::ReportFailure("picture", *reply, problem);
        receiver->FBApiPhoto(state, address.get(), photoID.get(), filename.get());
    }

private:
    // A captive portal's page or the service's GIF placeholder must never become a picture.
    static bool isPicture(const CCURLRequest &request)
    {
        const char *type = request.findHeader("Content-Type");
        if (request.httpStatus != 200 || type == nullptr || request.data.size() == 0)
        {
            return false;
        }
        // A value such as " image/jpeg" would otherwise fail the comparison below.
        while (*type == ' ')
        {
            ++type;
        }
        // The label alone is not enough: a picture file is never fetched again, so a garbled
        // or cut one stored under its name would stay broken for good.
        return strncasecmp(type, "image/", 6) == 0 && strncasecmp(type, "image/gif", 9) != 0 &&
               CCHostServices::Get().isPicture(request.data.buffer, request.data.size());
    }

    // The "Location" as an absolute address: a path alone is taken on the requested host.
    static void resolve(CCText &out, const char *location, const char *requested)
    {
        if (strstr(location, "://") != nullptr || requested == nullptr)
        {
            out = location;
            return;
        }
        std::string base(requested);
        const size_t scheme = base.find("://");
        const size_t pathAt = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
        if (pathAt != std::string::npos)
        {
            base = base.substr(0, pathAt);
        }
        if (location[0] != '/')
        {
            base += "/";
        }
        base += location;
        out = base.c_str();
    }

    CCFBApiInterface *receiver;
    CCLazyReference receiverReference;
    CCText kind;
    CCText photoID;
    CCText filename;
};
} // namespace

// Whether a picture is in the cache and opens as one. A damaged file (left by an older version
// or a failing disk) is removed, so that it is downloaded again instead of showing black for ever.
static bool HasCachedPicture(const char *file, bool keepDamaged = false)
{
    if (!CCFileManager::DoesCachedFileExist(file))
    {
        return false;
    }
    if (CCHostServices::Get().isPictureFile(file))
    {
        return true;
    }
    // Callers that may use only the cache cannot fetch a replacement, so for them the file stays
    // and merely counts as absent.
    if (keepDamaged)
    {
        return false;
    }
    printf("CCFBApi: %s is not a picture and is fetched again\n", file);
    CCFileManager::DeleteCachedFile(file);
    return false;
}

// A cached picture or a failure is reported before this returns. Otherwise it takes two requests:
// this one learns where the picture is, and CCFBPhotoCallback then downloads it from there.
void CCFBApi::RequestProfilePhoto(CCFBApiInterface *receiver, const char *id, int priority)
{
    CCText file;
    PhotoCacheFile(file, id, false);
    if (HasCachedPicture(file.get(), receiver->cacheOnly))
    {
        receiver->FBApiPhoto(CCURLRequest::Cached, nullptr, id, file.get());
        return;
    }
    if (receiver->cacheOnly || !HasAccessToken() || gEngine == nullptr || gEngine->urlManager == nullptr)
    {
        receiver->FBApiPhoto(CCURLRequest::Failed, nullptr, id, file.get());
        return;
    }
    CCText url(settings.graphURL);
    url += id;
    url += "/picture?access_token=";
    url += accessToken;
    // The redirect is read, not followed: its "Location" is the picture's own address.
    CCURLRequestDesc header;
    header.url = url.get();
    header.priority = priority;
    header.followRedirects = false;
    gEngine->urlManager->requestURL(header, new CCFBPhotoCallback(receiver, "photoHeader", id, file.get()));
}

// The deferred flag matters only for a cached picture, whose answer then comes from a task on the
// engine thread instead of from inside this call. A failure is reported before the return even
// when deferred is set.
void CCFBApi::RequestPhotoURL(CCFBApiInterface *receiver, const char *id, const char *url, bool thumbnail, int priority,
                              bool deferred)
{
    CCASSERT_MESSAGE(url != nullptr, "CCFBApi::RequestPhotoURL needs a picture address");
    CCText file;
    PhotoCacheFile(file, id, thumbnail);
    if (HasCachedPicture(file.get(), receiver->cacheOnly))
    {
        if (!deferred || gEngine == nullptr)
        {
            receiver->FBApiPhoto(CCURLRequest::Cached, url, id, file.get());
            return;
        }
        class NextUpdate : public CCLambdaCallback
        {
        public:
            NextUpdate(CCFBApiInterface *receiver, const char *url, const char *id, const char *file)
                : receiver(receiver), reference(receiver), url(url), id(id), file(file)
            {
            }
            void run() override
            {
                // The receiver may be destroyed while the task waits, and then the answer is
                // dropped.
                if (reference.isActive())
                {
                    receiver->FBApiPhoto(CCURLRequest::Cached, url.get(), id.get(), file.get());
                }
            }
            // The reference comes first, so that a receiver that is gone is not asked.
            bool changesView() const override { return reference.isActive() && receiver->showsInView(id.get()); }

        private:
            CCFBApiInterface *receiver;
            CCLazyReference reference;
            CCText url, id, file;
        };
        gEngine->runOnEngineThread(new NextUpdate(receiver, url, id, file.get()), priority >= 2 ? 0 : -1);
        return;
    }
    // The address is requested as it stands, with no token added and no header stage, yet a token
    // must still be present for the download to start.
    if (!receiver->cacheOnly && HasAccessToken() && gEngine != nullptr && gEngine->urlManager != nullptr)
    {
        gEngine->urlManager->requestURL(url, new CCFBPhotoCallback(receiver, "photoDownload", id, file.get()), priority);
        return;
    }
    receiver->FBApiPhoto(CCURLRequest::Failed, url, id, file.get());
}
