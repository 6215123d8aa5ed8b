// Any bytes as a Graph path, a paging address or a picture id: the cache file names made of them
// stay single names inside their cache folder, whatever the service sends.
#include "FuzzSupport.h"
#include "Tools/CCFBApi.h"
#include "Tools/CCFileManager.h"

#include <string.h>

static void checkName(const CCText &file, const char *folder, const char *ending)
{
    const size_t prefix = strlen(folder);
    FUZZ_CHECK(strncmp(file.get(), folder, prefix) == 0);
    const char *name = file.get() + prefix;
    // One file name: no folder below, nothing that leaves the folder, no more than a name holds.
    FUZZ_CHECK(strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr);
    FUZZ_CHECK(strcmp(name, "..") != 0 && strcmp(name, ".") != 0);
    FUZZ_CHECK(strlen(name) <= 255);
    FUZZ_CHECK(static_cast<int>(strlen(file.get())) == file.length);
    for (const unsigned char *at = reinterpret_cast<const unsigned char *>(name); *at != 0; ++at)
    {
        FUZZ_CHECK(*at > ' ' && *at < 0x7f);
    }
    const size_t length = strlen(name);
    FUZZ_CHECK(length >= strlen(ending) && strcmp(name + length - strlen(ending), ending) == 0);
    FUZZ_CHECK(CCFileManager::IsSafeName(file.get()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    if (size < 1)
    {
        return 0;
    }
    // The first byte chooses the limit and offset of a Graph request.
    const int limit = (bytes[0] & 1) != 0 ? -1 : bytes[0] >> 2;
    const int offset = (bytes[0] & 2) != 0 ? -1 : bytes[0] * 1000003;
    const std::string text = textOf(bytes + 1, size - 1);

    CCText file;
    CCFBApi::APICacheFile(file, text.c_str(), limit, offset);
    checkName(file, "cache/api/", ".txt");
    CCFBApi::URLCacheFile(file, text.c_str());
    checkName(file, "cache/api/", ".txt");
    CCFBApi::PhotoCacheFile(file, text.c_str(), false);
    checkName(file, "cache/photos/", ".jpg");
    CCFBApi::PhotoCacheFile(file, text.c_str(), true);
    checkName(file, "cache/photos/", "_thumb.jpg");

    // The same key always names the same file.
    CCText again;
    CCFBApi::URLCacheFile(again, text.c_str());
    CCFBApi::URLCacheFile(file, text.c_str());
    FUZZ_CHECK(again == file.get());

    // What may be printed of an address, and what may be stored of a reply.
    CCText printable;
    CCFBApi::Redacted(printable, text.c_str());
    CCText blanked;
    CCFBApi::BlankAccessTokens(blanked, text.c_str());
    CCFBApi::IsRejectedBody(text.c_str());
    CCFBApi::IsUsableBody(text.c_str());
    const std::string without = CCFBApi::WithoutTokenParameter(text.c_str());
    FUZZ_CHECK(without.size() <= strlen(text.c_str()));
    return 0;
}
