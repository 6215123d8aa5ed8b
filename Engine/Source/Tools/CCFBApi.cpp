#include "CCFBApi.h"

#include "CCEngine.h"
#include "CCFBWebView.h"
#include "CCGLView.h"
#include "Tools/CCDeviceCredentialStore.h"
#include "Tools/CCDeviceSettings.h"
#include "Tools/CCFileManager.h"

#include <stdio.h>
#include <string>

CCText CCFBApi::accessToken;
CCLambdaCallback *CCFBApi::browserCallback = nullptr;
CCFBSettings CCFBApi::settings;

static const char *loginFile = "cache/fb.login";

// ---------------------------------------------------------------------------------------------
// Settings

static void defaultSettings(CCFBSettings &s)
{
    s.oauthDialogURL = "https://www.facebook.com/dialog/oauth";
    s.loginSuccessURL = "https://www.facebook.com/connect/login_success.html";
    s.graphURL = "https://graph.facebook.com/";
    s.serviceDomain = "facebook.com";
    // PLACEHOLDER: no application is registered with the real service for this program. A
    // real app id (15 digits) goes into "settings.ini" as clientID.
    s.clientID = "000000000000000";
    s.scope = "user_photos,friends_photos,";
    // Only used to ask the system's proxy configuration; nothing is fetched from it.
    s.proxyProbeURL = "http://www.example.com/";
}

// The compiled-in values are in force from the start; LoadSettings applies the file.
[[maybe_unused]] static const bool settingsReady = (CCFBApi::ResetSettings(), true);

static bool isAbsoluteWebAddress(const char *text)
{
    const char *rest = nullptr;
    if (strncmp(text, "https://", 8) == 0)
    {
        rest = text + 8;
    }
    else if (strncmp(text, "http://", 7) == 0)
    {
        rest = text + 7;
    }
    if (rest == nullptr || *rest == 0 || *rest == '/' || *rest == ':' || *rest == '?' || *rest == '#')
    {
        return false;
    }
    for (const char *at = text; *at != 0; ++at)
    {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\')
        {
            return false;
        }
    }
    return true;
}

static bool isDigits(const char *text, int count)
{
    int n = 0;
    for (; text[n] != 0; ++n)
    {
        if (text[n] < '0' || text[n] > '9')
        {
            return false;
        }
    }
    return n == count;
}

static bool isDomain(const char *text)
{
    if (text[0] == 0 || text[0] == '.')
    {
        return false;
    }
    for (const char *at = text; *at != 0; ++at)
    {
        const char c = *at;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == ':' || c == '[' || c == ']';
        if (!plain)
        {
            return false;
        }
    }
    return true;
}

static bool isScope(const char *text)
{
    for (const char *at = text; *at != 0; ++at)
    {
        const char c = *at;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == ',' || c == '.';
        if (!plain)
        {
            return false;
        }
    }
    return true;
}

static void reportSetting(const char *path, const char *key, const char *value, const char *problem, const char *kept)
{
    printf("Settings: %s in %s: \"%s\" %s; the default \"%s\" is kept\n", key, path, value, problem, kept);
}

void CCFBApi::ResetSettings()
{
    defaultSettings(settings);
}

void CCFBApi::LoadSettings()
{
    ResetSettings();

    CCText path;
    if (!CCFileManager::GetFilePath(path, "settings.ini"))
    {
        return;
    }
    CCList<CCText *> keys;
    CCList<CCText *> values;
    if (!CCDeviceSettings::ReadGroup(path.get(), "service", keys, values))
    {
        CCDeleteList(keys);
        CCDeleteList(values);
        return;
    }

    CCFBSettings defaults;
    defaultSettings(defaults);
    const char *domainValue = nullptr;
    for (int i = 0; i < keys.length; ++i)
    {
        const char *key = keys.items[i]->get();
        const char *value = values.items[i]->get();
        struct Address
        {
            const char *name;
            CCText *setting;
            const CCText *fallback;
            bool trailingSlash;
        };
        const Address addresses[] = {
            {"oauthDialogURL", &settings.oauthDialogURL, &defaults.oauthDialogURL, false},
            {"loginSuccessURL", &settings.loginSuccessURL, &defaults.loginSuccessURL, false},
            {"graphURL", &settings.graphURL, &defaults.graphURL, true},
            {"proxyProbeURL", &settings.proxyProbeURL, &defaults.proxyProbeURL, false},
        };
        bool known = false;
        for (const Address &address : addresses)
        {
            if (!CCText::Equals(key, address.name))
            {
                continue;
            }
            known = true;
            const size_t length = strlen(value);
            if (!isAbsoluteWebAddress(value))
            {
                reportSetting(path.get(), key, value, "is not an absolute http or https address", address.fallback->get());
            }
            else if (address.trailingSlash && value[length - 1] != '/')
            {
                reportSetting(path.get(), key, value, "does not end in \"/\"", address.fallback->get());
            }
            else
            {
                *address.setting = value;
            }
        }
        if (known)
        {
            continue;
        }
        if (CCText::Equals(key, "clientID"))
        {
            if (isDigits(value, 15))
            {
                settings.clientID = value;
            }
            else
            {
                reportSetting(path.get(), key, value, "is not 15 decimal digits", defaults.clientID.get());
            }
        }
        else if (CCText::Equals(key, "scope"))
        {
            if (isScope(value))
            {
                settings.scope = value;
            }
            else
            {
                reportSetting(path.get(), key, value, "is not a comma-separated list of permission names",
                              defaults.scope.get());
            }
        }
        else if (CCText::Equals(key, "serviceDomain"))
        {
            domainValue = value;
        }
        else
        {
            printf("Settings: unknown setting %s in %s is ignored\n", key, path.get());
        }
    }

    // The domain is checked against the addresses as they are now in force.
    if (domainValue != nullptr)
    {
        if (!isDomain(domainValue))
        {
            reportSetting(path.get(), "serviceDomain", domainValue, "is not a bare domain (no scheme, path or blank)",
                          defaults.serviceDomain.get());
        }
        else if (!CCText::Contains(settings.graphURL.get(), domainValue) ||
                 !CCText::Contains(settings.oauthDialogURL.get(), domainValue) ||
                 !CCText::Contains(settings.loginSuccessURL.get(), domainValue))
        {
            reportSetting(path.get(), "serviceDomain", domainValue,
                          "does not occur in graphURL, oauthDialogURL and loginSuccessURL", defaults.serviceDomain.get());
        }
        else
        {
            settings.serviceDomain = domainValue;
        }
    }
    if (!CCText::Contains(settings.graphURL.get(), settings.serviceDomain.get()) ||
        !CCText::Contains(settings.oauthDialogURL.get(), settings.serviceDomain.get()) ||
        !CCText::Contains(settings.loginSuccessURL.get(), settings.serviceDomain.get()))
    {
        printf("Settings: serviceDomain \"%s\" does not occur in every service address in %s; requests to the "
               "service are neither paced nor cached under their short names\n",
               settings.serviceDomain.get(), path.get());
    }

    CCDeleteList(keys);
    CCDeleteList(values);
}

// ---------------------------------------------------------------------------------------------
// Texts

static bool isTokenEnd(char c)
{
    return c == 0 || c == '&' || c == '"' || c == '\'' || c == '\\' || c == '#' || c == '<' || c == '>' ||
           static_cast<unsigned char>(c) <= ' ';
}

// Replaces the value of every "access_token=" parameter and every "access_token" JSON member.
static std::string replaceTokens(const char *text, const char *replacement)
{
    std::string out;
    if (text == nullptr)
    {
        return out;
    }
    static const char parameter[] = "access_token=";
    static const char member[] = "\"access_token\"";
    const char *at = text;
    while (*at != 0)
    {
        if (strncmp(at, parameter, sizeof(parameter) - 1) == 0)
        {
            out.append(parameter);
            at += sizeof(parameter) - 1;
            const char *end = at;
            while (!isTokenEnd(*end))
            {
                ++end;
            }
            if (end != at)
            {
                out.append(replacement);
            }
            at = end;
            continue;
        }
        if (strncmp(at, member, sizeof(member) - 1) == 0)
        {
            const char *scan = at + sizeof(member) - 1;
            while (*scan == ' ' || *scan == '\t' || *scan == '\r' || *scan == '\n')
            {
                ++scan;
            }
            if (*scan == ':')
            {
                ++scan;
                while (*scan == ' ' || *scan == '\t' || *scan == '\r' || *scan == '\n')
                {
                    ++scan;
                }
                if (*scan == '"')
                {
                    const char *end = scan + 1;
                    while (*end != 0 && *end != '"')
                    {
                        end += (*end == '\\' && end[1] != 0) ? 2 : 1;
                    }
                    out.append(at, static_cast<size_t>(scan + 1 - at));
                    if (end != scan + 1)
                    {
                        out.append(replacement);
                    }
                    at = end;
                    continue;
                }
            }
        }
        out.push_back(*at);
        ++at;
    }
    return out;
}

void CCFBApi::Redacted(CCText &out, const char *url)
{
    out = replaceTokens(url, "<redacted>").c_str();
}

void CCFBApi::BlankAccessTokens(CCText &out, const char *text)
{
    out = replaceTokens(text, "").c_str();
}

bool CCFBApi::IsRejectedBody(const char *body)
{
    return body != nullptr && (strstr(body, "OAuthException") != nullptr || strcmp(body, "false") == 0);
}

// Removes the first access-token parameter with its value and the "&" that ends it.
static std::string withoutTokenParameter(const std::string &url)
{
    const size_t start = url.find("access_token=");
    if (start == std::string::npos)
    {
        return url;
    }
    const size_t amp = url.find('&', start);
    std::string result = url.substr(0, start);
    if (amp != std::string::npos)
    {
        result += url.substr(amp + 1);
    }
    return result;
}

static uint64_t stableHash(const char *text)
{
    // FNV-1a: the same key gives the same name in every run and on every machine.
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char *at = reinterpret_cast<const unsigned char *>(text); *at != 0; ++at)
    {
        hash ^= *at;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Longest escaped key kept as it is: with a suffix such as "_thumb.jpg" it stays well inside
// the 255 bytes a file name may have.
static const size_t maximumKeyLength = 200;

void CCFBApi::EscapeFileName(CCText &out, const char *name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char *at = reinterpret_cast<const unsigned char *>(name != nullptr ? name : ""); *at != 0; ++at)
    {
        const unsigned char c = *at;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (plain)
        {
            escaped.push_back(static_cast<char>(c));
        }
        else
        {
            escaped.push_back('%');
            escaped.push_back(hex[c >> 4]);
            escaped.push_back(hex[c & 15]);
        }
    }
    if (escaped.size() > maximumKeyLength)
    {
        char suffix[20];
        snprintf(suffix, sizeof(suffix), "-%016llx", static_cast<unsigned long long>(stableHash(escaped.c_str())));
        escaped = escaped.substr(0, maximumKeyLength - strlen(suffix)) + suffix;
    }
    out = escaped.c_str();
}

void CCFBApi::APICacheFile(CCText &file, const char *path, int limit, int offset)
{
    CCText key(path);
    if (limit != -1)
    {
        key += ".";
        key += limit;
    }
    if (offset != -1)
    {
        key += ".";
        key += offset;
    }
    key.replaceChars('/', '.');
    CCText escaped;
    EscapeFileName(escaped, key.get());
    file = "cache/api/";
    file += escaped;
    file += ".txt";
}

void CCFBApi::URLCacheFile(CCText &file, const char *url)
{
    std::string key(url != nullptr ? url : "");
    const std::string marker = std::string(settings.serviceDomain.get()) + "/";
    const size_t domainAt = key.find(marker);
    if (domainAt != std::string::npos)
    {
        key = key.substr(domainAt + marker.size());
    }
    key = withoutTokenParameter(key);
    for (char &c : key)
    {
        if (c == '/' || c == '?' || c == '&' || c == '=')
        {
            c = '.';
        }
    }
    CCText escaped;
    EscapeFileName(escaped, key.c_str());
    file = "cache/api/";
    file += escaped;
    file += ".txt";
}

void CCFBApi::PhotoCacheFile(CCText &file, const char *id, bool thumbnail)
{
    CCText escaped;
    EscapeFileName(escaped, id);
    file = "cache/photos/";
    file += escaped;
    if (thumbnail)
    {
        file += "_thumb";
    }
    file += ".jpg";
}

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

bool CCFBApi::ProcessLoginURL(const char *url)
{
    if (url == nullptr || settings.loginSuccessURL.isEmpty() || !CCText::StartsWith(url, settings.loginSuccessURL.get()))
    {
        return false;
    }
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
        void run() override { CCFBWebView::Open(); }
    };
    gEngine->runOnNativeThread(new ThreadCallback());
}

void CCFBApi::onBrowserClosed()
{
    if (gEngine != nullptr)
    {
        gEngine->skipRender = false;
    }
    if (gView != nullptr)
    {
        gView->show();
    }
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
                CCDeviceCredentialStore::DeletePassword(lines->items[0]);
            }
            delete lines;
        }
        CCFileManager::DeleteCachedFile(loginFile);
    }
    for (const char *file : {"cache/api/me.txt", "cache/api/me.friends.txt"})
    {
        if (CCFileManager::DoesCachedFileExist(file))
        {
            CCFileManager::DeleteCachedFile(file);
        }
    }
}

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
    explicit CCFBCallback(CCURLCallback *target) : target(target) {}
    ~CCFBCallback() override { delete target; }

    bool prepareCacheData(const CCURLRequest &request, CCText &replacement) override
    {
        // An error must never replace a good reply: an expired token would otherwise wipe what
        // a later offline start shows. The service's "next" links carry the token.
        if (CCFBApi::IsRejectedBody(request.data.buffer))
        {
            return false;
        }
        CCFBApi::BlankAccessTokens(replacement, request.data.buffer != nullptr ? request.data.buffer : "");
        return true;
    }

    void run() override
    {
        if (CCFBApi::IsRejectedBody(reply->data.buffer))
        {
            reply->state = CCURLRequest::Rejected;
        }
        target->reply = reply;
        target->run();
        delete target;
        target = nullptr;
    }

private:
    CCURLCallback *target;
};
} // namespace

bool CCFBApi::ProcessCache(const char *address, const char *cacheFile, CCURLCallback *callback, int priority)
{
    CCData data;
    const int size = CCFileManager::GetCachedFile(cacheFile, data, false);
    // Saved bodies end in a zero byte: a file holding only that is an empty body.
    if (size <= 0 || data.buffer[0] == 0 || gEngine == nullptr)
    {
        return false;
    }
    // A stored error (from an older run) is no answer: ask the network instead.
    if (IsRejectedBody(data.buffer))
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

    private:
        CCURLCallback *callback;
    };
    gEngine->runOnEngineThread(new NextUpdate(callback), priority > 0 ? 0 : -1);
    return true;
}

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

void CCFBApi::Request(CCURLCallback *callback, const char *path, int priority, bool forceRefresh, float delay, int limit,
                      int offset)
{
    CCText address(settings.graphURL);
    address += path;
    CCText cacheFile;
    APICacheFile(cacheFile, path, limit, offset);

    if (!forceRefresh && ProcessCache(address.get(), cacheFile.get(), callback, priority))
    {
        return;
    }
    if (!HasAccessToken() || gEngine == nullptr || gEngine->urlManager == nullptr)
    {
        AnswerOffline(address.get(), cacheFile.get(), callback);
        return;
    }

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
        printf("CCFBApi::Request %s \n", path);
    }
    gEngine->urlManager->requestURL(address.get(), new CCFBCallback(callback), priority, cacheFile.get(), false, -1, delay);
}

void CCFBApi::RequestURL(CCURLCallback *callback, const char *url, int priority, bool forceRefresh, float delay)
{
    CCText cacheFile;
    URLCacheFile(cacheFile, url);

    if (!forceRefresh && ProcessCache(url, cacheFile.get(), callback, priority))
    {
        return;
    }
    if (!HasAccessToken() || gEngine == nullptr || gEngine->urlManager == nullptr)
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

    std::string address = withoutTokenParameter(url);
    address += address.find('?') == std::string::npos ? "?" : "&";
    address += "access_token=";
    address += accessToken.get();
    gEngine->urlManager->requestURL(address.c_str(), new CCFBCallback(callback), priority, cacheFile.get(), false, -1,
                                    delay);
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace
{
class CCFBPhotoCallback : public CCURLCallback
{
public:
    CCFBPhotoCallback(CCFBApiInterface *receiver, const char *kind, const char *photoID, const char *filename)
        : receiver(receiver), receiverReference(receiver), kind(kind), photoID(photoID), filename(filename)
    {
    }

    void run() override
    {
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
                return;
            }
            // Answered without a redirect: only a picture in the reply itself is a success.
        }
        else if (reply->state != CCURLRequest::Succeeded)
        {
            receiver->FBApiPhoto(reply->state, address.get(), photoID.get(), filename.get());
            return;
        }

        int state = CCURLRequest::Rejected;
        if (isPicture(*reply))
        {
            bool saved;
            {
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
        }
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
        while (*type == ' ')
        {
            ++type;
        }
        return strncasecmp(type, "image/", 6) == 0 && strncasecmp(type, "image/gif", 9) != 0;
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

void CCFBApi::RequestProfilePhoto(CCFBApiInterface *receiver, const char *id, int priority)
{
    CCText file;
    PhotoCacheFile(file, id, false);
    if (CCFileManager::DoesCachedFileExist(file.get()))
    {
        receiver->FBApiPhoto(CCURLRequest::Cached, nullptr, id, file.get());
        return;
    }
    if (!HasAccessToken() || gEngine == nullptr || gEngine->urlManager == nullptr)
    {
        receiver->FBApiPhoto(CCURLRequest::Failed, nullptr, id, file.get());
        return;
    }
    CCText url(settings.graphURL);
    url += id;
    url += "/picture?access_token=";
    url += accessToken;
    // The redirect is read, not followed: its "Location" is the picture's own address.
    gEngine->urlManager->requestURL(url.get(), new CCFBPhotoCallback(receiver, "photoHeader", id, file.get()), priority,
                                    nullptr, false, 0, 0.0f, false);
}

void CCFBApi::RequestPhotoURL(CCFBApiInterface *receiver, const char *id, const char *url, bool thumbnail, int priority,
                              bool deferred)
{
    CCASSERT_MESSAGE(url != nullptr, "CCFBApi::RequestPhotoURL needs a picture address");
    CCText file;
    PhotoCacheFile(file, id, thumbnail);
    if (CCFileManager::DoesCachedFileExist(file.get()))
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
                if (reference.isActive())
                {
                    receiver->FBApiPhoto(CCURLRequest::Cached, url.get(), id.get(), file.get());
                }
            }

        private:
            CCFBApiInterface *receiver;
            CCLazyReference reference;
            CCText url, id, file;
        };
        gEngine->runOnEngineThread(new NextUpdate(receiver, url, id, file.get()), priority >= 2 ? 0 : -1);
        return;
    }
    if (HasAccessToken() && gEngine != nullptr && gEngine->urlManager != nullptr)
    {
        gEngine->urlManager->requestURL(url, new CCFBPhotoCallback(receiver, "photoDownload", id, file.get()), priority);
        return;
    }
    receiver->FBApiPhoto(CCURLRequest::Failed, url, id, file.get());
}
