// Any bytes as a person's profile reply.
#include "FuzzSupport.h"
#include "GraphReplies.h"

#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const std::string body = textOf(bytes, size);
    ProfileData profile;
    if (GraphReplies::ParseProfile(body.c_str(), profile))
    {
        FUZZ_CHECK(profile.hasID || profile.id.isEmpty());
        FUZZ_CHECK(profile.hasName || profile.name.isEmpty());
        // The friends list sorts and indexes by the last word of the name.
        CCText lastName;
        CCText::lastWord(profile.name.get(), lastName);
        FUZZ_CHECK(strstr(profile.name.get(), lastName.get()) != nullptr);
    }
    return 0;
}
