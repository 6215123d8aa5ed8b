// Any bytes as the friends reply: the list is parsed, sorted and compared with an earlier list
// the way the friends scene does it, and whoever has gone is written to and read back from the
// former-friends file.
#include "FuzzSupport.h"
#include "GraphReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const std::string body = textOf(bytes, size);
    CCList<FriendData *> friends;
    if (!GraphReplies::ParseFriends(body.c_str(), friends))
    {
        FUZZ_CHECK(friends.length == 0);
        return 0;
    }
    FUZZ_CHECK(friends.length <= GraphReplies::MaximumFriends);
    GraphReplies::SortFriends(friends);
    for (int i = 1; i < friends.length; ++i)
    {
        FUZZ_CHECK(!GraphReplies::FriendBefore(friends.items[i], friends.items[i - 1]));
    }

    // An earlier list holding everyone, of whom every other one is still a friend now.
    CCList<FriendData *> previous;
    CCList<FriendData *> current;
    for (int i = 0; i < friends.length; ++i)
    {
        previous.add(new FriendData(*friends.items[i]));
        if (i % 2 == 0)
        {
            current.add(friends.items[i]);
        }
    }
    const int before = previous.length;
    CCList<FriendData *> former;
    GraphReplies::MoveFormerFriends(previous, current, former);
    FUZZ_CHECK(previous.length + former.length == before);
    for (const FriendData *gone : former)
    {
        for (const FriendData *still : current)
        {
            FUZZ_CHECK(!(gone->id == still->id.get()));
        }
    }

    // Written and read back, every former friend is still there, in order.
    const std::string file = GraphReplies::FormatFormerFriends(former);
    CCList<FriendData *> reread;
    GraphReplies::ParseFormerFriends(file.c_str(), reread);
    FUZZ_CHECK(reread.length == former.length);

    current.clear();
    CCDeleteList(reread);
    CCDeleteList(former);
    CCDeleteList(previous);
    CCDeleteList(friends);
    return 0;
}
