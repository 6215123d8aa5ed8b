// The parts of the Graph client that need neither the engine nor a window: its settings, the
// names of its cache files, the screening of replies and the redaction of tokens. Kept apart so
// that they can be exercised on their own.
#include "CCFBApi.h"

#include "CCHostServices.h"
#include "Tools/CCFileManager.h"

#include <jansson.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

// Holds the service settings and turns addresses, replies and ids into forms that can be printed,
// judged or used as cache file names. LoadSettings restores the defaults, then applies the
// [service] group of "settings.ini" and after it the [network] group. The settings are one shared
// static object, and URLCacheFile reads serviceDomain from it, so a cache name depends on the
// settings in force when it is built. The three cache-name methods pass their key through
// EscapeFileName, and ReportFailure prints an address only after its token values have been
// replaced.
CCFBSettings CCFBApi::settings;

// ---------------------------------------------------------------------------------------------
// Settings

static void defaultSettings(CCFBSettings &s)
{
    s.oauthDialogURL = "https://www.facebook.com/dialog/oauth";
    s.loginSuccessURL = "https://www.facebook.com/connect/login_success.html";
    // Ends in "/", which LoadSettings also demands of a graphURL taken from the file.
    s.graphURL = "https://graph.facebook.com/";
    // Has to occur in all three addresses above; URLCacheFile looks for it with a "/" behind it to
    // find where the short key begins.
    s.serviceDomain = "facebook.com";
    // PLACEHOLDER: no application is registered with the real service for this program. A
    // real app id (15 digits) goes into "settings.ini" as clientID.
    s.clientID = "000000000000000";
    // The closing comma passes isScope too, which checks single characters and not the shape of
    // the list; even an empty text is accepted there.
    s.scope = "user_photos,friends_photos,";
    s.inactivityTimeout = 60;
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
        // Blanks, control characters, bytes outside ASCII, quotes, angle brackets and backslashes
        // are refused anywhere in the address, so such characters must arrive percent-encoded.
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\')
        {
            return false;
        }
    }
    return true;
}

// Counts while it checks, so a wrong length and a wrong character give the same answer. With a
// count of 15, fourteen digits fail at the final comparison and "12a" fails at the "a".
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

// Colons and square brackets are allowed so that a host with a port or an IPv6 literal can be
// named, such as "localhost:8080" or "[::1]:8080". A "/" is not, which keeps out schemes and
// paths.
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

// Only prints. The default stays because the caller skips the assignment, so each refusing branch
// must leave the setting alone.
static void reportSetting(const char *path, const char *key, const char *value, const char *problem, const char *kept)
{
    printf("Settings: %s in %s: \"%s\" %s; the default \"%s\" is kept\n", key, path, value, problem, kept);
}

// The [network] group: how long a stalled download is waited for. Tests shorten it; a user on a
// slow link may lengthen it.
static void loadNetworkSettings(const char *path, CCFBSettings &settings)
{
    CCList<CCText *> keys;
    CCList<CCText *> values;
    if (CCFileSystem::Get().readSettingsGroup(path, "network", keys, values))
    {
        CCFBSettings defaults;
        defaultSettings(defaults);
        for (int i = 0; i < keys.length; ++i)
        {
            const char *key = keys.items[i]->get();
            const char *value = values.items[i]->get();
            if (!CCText::Equals(key, "inactivityTimeout"))
            {
                printf("Settings: unknown setting %s in %s is ignored\n", key, path);
                continue;
            }
            char *end = nullptr;
            const long seconds = strtol(value, &end, 10);
            // The end pointer must have reached the terminator, so "60s" is refused, and an empty
            // value is caught by its first character. A number too large for a long comes back
            // from strtol as the largest long and fails the upper limit; the cast to int below
            // therefore cannot lose anything.
            if (value[0] == 0 || *end != 0 || seconds < 1 || seconds > 3600)
            {
                char kept[16];
                snprintf(kept, sizeof(kept), "%d", defaults.inactivityTimeout);
                reportSetting(path, key, value, "is not a whole number of seconds from 1 to 3600", kept);
                continue;
            }
            settings.inactivityTimeout = static_cast<int>(seconds);
        }
    }
    CCDeleteList(keys);
    CCDeleteList(values);
}

// First run during static initialization through settingsReady, which must stay below the
// definition of settings: statics of one source file are initialized in the order they are
// written.
void CCFBApi::ResetSettings()
{
    defaultSettings(settings);
}

void CCFBApi::LoadSettings()
{
    // Starting from the defaults keeps values of an earlier load from surviving when the file no
    // longer names them.
    ResetSettings();

    CCText path;
    if (!CCFileManager::GetFilePath(path, "settings.ini"))
    {
        return;
    }
    CCList<CCText *> keys;
    CCList<CCText *> values;
    if (!CCFileSystem::Get().readSettingsGroup(path.get(), "service", keys, values))
    {
        CCDeleteList(keys);
        CCDeleteList(values);
        return;
    }

    CCFBSettings defaults;
    defaultSettings(defaults);
    // Points into the values list, so that list may only be deleted after the domain has been
    // judged below.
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
        // The three addresses share one check and differ only in the trailing slash. The settings
        // and their fallbacks are held by pointer, so an accepted value goes straight into the
        // settings in force.
        const Address addresses[] = {
            {"oauthDialogURL", &settings.oauthDialogURL, &defaults.oauthDialogURL, false},
            {"loginSuccessURL", &settings.loginSuccessURL, &defaults.loginSuccessURL, false},
            {"graphURL", &settings.graphURL, &defaults.graphURL, true},
        };
        bool known = false;
        for (const Address &address : addresses)
        {
            if (!CCText::Equals(key, address.name))
            {
                continue;
            }
            known = true;
            // The last character is read only after isAbsoluteWebAddress has accepted the value,
            // which guarantees a length above zero.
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
            // Only remembered here, because the file may name the domain before the addresses it
            // has to match. If the key is repeated, the last value is the one judged.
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
    loadNetworkSettings(path.get(), settings);
}

// ---------------------------------------------------------------------------------------------
// Texts

static bool isTokenEnd(char c)
{
    // The terminator counts as an end, so a scan for the end of a token cannot run past the text.
    // The cast keeps bytes from 0x80 up inside the token; as negative chars they would compare
    // below the blank and end it early, leaving its rest in the output.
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
        // Matches at any position, not only after "?" or "&", so a longer name ending in
        // "access_token" has its value replaced too. With "<redacted>", "access_token=abc&limit=5"
        // becomes "access_token=<redacted>&limit=5".
        if (strncmp(at, parameter, sizeof(parameter) - 1) == 0)
        {
            out.append(parameter);
            at += sizeof(parameter) - 1;
            const char *end = at;
            while (!isTokenEnd(*end))
            {
                ++end;
            }
            // An empty value gets no replacement, so the output does not suggest a token where
            // there was none.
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
                // Only a string value is replaced. For a number, null or a missing colon, control
                // falls through and the text is copied character by character.
                if (*scan == '"')
                {
                    const char *end = scan + 1;
                    while (*end != 0 && *end != '"')
                    {
                        // A backslash takes the next character with it, so an escaped quote does
                        // not end the value. The test of that next character keeps the step from
                        // jumping over the terminator when the text ends in a backslash.
                        end += (*end == '\\' && end[1] != 0) ? 2 : 1;
                    }
                    // Copies the name, the colon, the original spacing and the opening quote. The
                    // scan then resumes at the closing quote, which the next round copies like any
                    // other character.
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
    // An empty replacement keeps the parameter or member itself: "access_token=abc&x=1" becomes
    // "access_token=&x=1", and a JSON member is left with an empty string, so the surrounding
    // syntax survives.
    out = replaceTokens(text, "").c_str();
}

bool CCFBApi::IsRejectedBody(const char *body)
{
    // "false" has to be the whole body, while the exception name may stand anywhere in it. A null
    // body is not a rejection; IsUsableBody turns that one down.
    return body != nullptr && (strstr(body, "OAuthException") != nullptr || strcmp(body, "false") == 0);
}

void CCFBApi::ReportFailure(const char *what, const CCURLRequest &reply, const char *problem)
{
    // Declared outside the branch because problem may point into it until the line is printed.
    char status[32];
    if (problem == nullptr)
    {
        if (reply.httpStatus > 0)
        {
            snprintf(status, sizeof(status), "HTTP %d", reply.httpStatus);
        }
        else
        {
            snprintf(status, sizeof(status), "no answer");
        }
        problem = status;
    }
    CCText printable;
    Redacted(printable, reply.url.get());
    printf("CCFBApi: %s failed (%s)%s: %s \n", what, problem,
           reply.state == CCURLRequest::CachedAfterFailure ? ", the cached copy is used" : "", printable.get());
}

bool CCFBApi::IsUsableBody(const char *body)
{
    if (body == nullptr)
    {
        return false;
    }
    // Parsed as the handlers parse it: the text up to its first zero byte.
    json_error_t error;
    // With no flags, jansson accepts only an object or an array at the top level, so a bare
    // "false" already fails to parse. An array parses but is not usable. The type check and the
    // release below both accept the null that a failed parse returns.
    json_t *root = json_loads(body, 0, &error);
    const bool usable = json_is_object(root);
    json_decref(root);
    return usable;
}

std::string CCFBApi::WithoutTokenParameter(const std::string &url)
{
    const size_t start = url.find("access_token=");
    if (start == std::string::npos)
    {
        return url;
    }
    // Without a following "&" the token runs to the end and everything from its name on is
    // dropped. "me?access_token=abc&limit=5" gives "me?limit=5", whereas
    // "me?limit=5&access_token=abc" gives "me?limit=5&" with the separator left behind.
    const size_t amp = url.find('&', start);
    std::string result = url.substr(0, start);
    if (amp != std::string::npos)
    {
        result += url.substr(amp + 1);
    }
    return result;
}

// Reads bytes as unsigned, so the result does not depend on whether char is signed; the
// multiplication wraps modulo 2 to the 64th by definition. Changing any of this renames the cached
// files of long keys.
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
        // "%" is not in the plain set and becomes "%25", so a name that already looks escaped
        // cannot coincide with the escaped form of another. A slash, 0x2F, is written as "%2F"
        // from its two halves, 2 and 15.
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
    // Measured after escaping, where one byte may have grown to three characters: 100 blanks make
    // 300. The suffix is "-" and 16 hex digits, so 183 characters are kept and the result has
    // exactly 200. The hash covers the whole escaped key, which tells apart long keys with the
    // same beginning.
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
    // Done before escaping, or each slash would turn into "%2F". For "me/friends" with limit 25
    // and offset 50 the file is "cache/api/me.friends.25.50.txt".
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
    // When the domain does not occur, the key remains the whole address, scheme included; the file
    // is still usable, only under a longer name.
    if (domainAt != std::string::npos)
    {
        key = key.substr(domainAt + marker.size());
    }
    key = WithoutTokenParameter(key);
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
    // Added after escaping, so a shortened id cannot lose it and the picture and its thumbnail
    // keep separate files.
    if (thumbnail)
    {
        file += "_thumb";
    }
    file += ".jpg";
}
