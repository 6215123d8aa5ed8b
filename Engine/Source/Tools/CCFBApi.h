// The application's only door to the social service: the login address and its hand-over,
// Graph requests answered from the cache before the network, and picture downloads.
#ifndef CCFBAPI_H
#define CCFBAPI_H

#include "Tools/CCCallbacks.h"
#include "Tools/CCURLManager.h"

#include <string>

// Receives picture results; pending downloads hold it by weak reference.
class CCFBApiInterface : public virtual CCLazyCallback
{
public:
    virtual void FBApiPhoto(int state, const char *url, const char *id, const char *file)
    {
        (void)state;
        (void)url;
        (void)id;
        (void)file;
    }
    ~CCFBApiInterface() override = default;

    // Pictures for this receiver come from the cache alone: nothing is asked of the service and
    // no cached file is touched (the person behind it may be out of the service's reach).
    bool cacheOnly = false;

    // Whether the picture with this id may change what this receiver draws now.
    virtual bool showsInView(const char *id) const
    {
        (void)id;
        return true;
    }
};

// Where the service lives. Compiled-in defaults for the real service; "settings.ini" in the
// root folder may override any of them.
struct CCFBSettings
{
    CCText oauthDialogURL;
    CCText loginSuccessURL;
    CCText graphURL;
    CCText serviceDomain;
    CCText clientID;
    CCText scope;
    // Seconds a download may go without receiving anything before it counts as failed.
    int inactivityTimeout = 60;
};

// A Graph request: the path below the Graph address ("me/friends") and whatever differs from
// the defaults, set by name.
struct CCFBRequest
{
    const char *path = nullptr;
    // 0 to 4, as the URL manager takes it.
    int priority = 0;
    // Asks the service even when the cache holds the reply.
    bool forceRefresh = false;
    // Seconds from now before the download may start.
    float delay = 0.0f;
    // The page's size and its first entry; -1 leaves them to the service.
    int limit = -1;
    int offset = -1;
    // Answered from the cache or not at all (as Failed): nothing is sent to the service, even
    // with forceRefresh.
    bool cacheOnly = false;
};

class CCFBApi
{
public:
    static CCText GetLoginURL();
    static bool ProcessLoginURL(const char *url);
    static void SetAccessToken(const char *token);
    static void LaunchBrowser(CCLambdaCallback *callback);
    static void onBrowserClosed();
    static void Logout();
    static bool HasCachedLogin();

    // A Graph request (see CCFBRequest); the callback is owned from here on.
    static void Request(CCURLCallback *callback, const CCFBRequest &request);
    static void Request(CCURLCallback *callback, const char *path, int priority = 0)
    {
        CCFBRequest request;
        request.path = path;
        request.priority = priority;
        Request(callback, request);
    }
    static void RequestURL(CCURLCallback *callback, const char *url, int priority = 0, bool forceRefresh = false,
                           float delay = 0.0f, bool cacheOnly = false);
    static void RequestProfilePhoto(CCFBApiInterface *receiver, const char *id, int priority);
    static void RequestPhotoURL(CCFBApiInterface *receiver, const char *id, const char *url, bool thumbnail, int priority,
                                bool deferred);

    // The token is set when its text exists and is not empty.
    static bool HasAccessToken() { return accessToken.buffer != nullptr && accessToken.length > 0; }

    // Cache file names. Ids and keys come from the service: anything but a plain file-name
    // character is escaped so that no name reaches outside its cache folder, and a key too
    // long for a file name is shortened with a stable hash of the whole key.
    static void APICacheFile(CCText &file, const char *path, int limit, int offset);
    static void URLCacheFile(CCText &file, const char *url);
    static void PhotoCacheFile(CCText &file, const char *id, bool thumbnail);
    static void EscapeFileName(CCText &out, const char *name);

    // The address with the value of every access-token parameter replaced by "<redacted>":
    // the form in which an address may be printed.
    static void Redacted(CCText &out, const char *url);
    // The text with the value of every access_token parameter or JSON member blanked.
    static void BlankAccessTokens(CCText &out, const char *text);
    // A body the service sent instead of an answer ("OAuthException" anywhere, or "false").
    static bool IsRejectedBody(const char *body);
    // Whether a Graph reply body is an answer at all: a JSON object. Anything else (a garbled,
    // cut or empty body, a page of some portal) is neither delivered as data nor cached.
    static bool IsUsableBody(const char *body);
    // One diagnostic line for a download that brought no usable answer: what it was, why (the
    // given problem, else its HTTP status or the lack of an answer) and its printable address.
    static void ReportFailure(const char *what, const CCURLRequest &reply, const char *problem);
    // The address without its first access-token parameter (with its value and the "&" after it).
    static std::string WithoutTokenParameter(const std::string &url);

    // Settings: the defaults, then "settings.ini" below the root folder; a malformed value is
    // reported and the default kept.
    static void LoadSettings();
    static void ResetSettings();
    static const CCFBSettings &Settings() { return settings; }

    static CCText accessToken;
    static CCLambdaCallback *browserCallback;

private:
    static bool ProcessCache(const char *address, const char *cacheFile, CCURLCallback *callback, int priority);
    static void AnswerOffline(const char *address, const char *cacheFile, CCURLCallback *callback);

    static CCFBSettings settings;
};

#endif
