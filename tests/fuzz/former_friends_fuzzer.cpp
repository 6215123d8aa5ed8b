// Any bytes as "cache/formerFriends.txt": read, written again and read back, no former friend is
// lost or split in two, and what is written once reads back to the same text.
#include "FuzzSupport.h"
#include "GraphReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const std::string text = textOf(bytes, size);
    CCList<FriendData *> former;
    GraphReplies::ParseFormerFriends(text.c_str(), former);

    const std::string written = GraphReplies::FormatFormerFriends(former);
    CCList<FriendData *> reread;
    GraphReplies::ParseFormerFriends(written.c_str(), reread);
    FUZZ_CHECK(reread.length == former.length);
    for (int i = 0; i < former.length; ++i)
    {
        FUZZ_CHECK(reread.items[i]->id.length == former.items[i]->id.length);
    }
    FUZZ_CHECK(GraphReplies::FormatFormerFriends(reread) == written);
    CCDeleteList(reread);
    CCDeleteList(former);
    return 0;
}
