// What the application reads out of the service's replies and out of its own small files, as
// plain functions over text: the friends list, photo and album pages with their paging markers,
// a person's profile and the list of former friends. The scenes and tiles call them; they touch
// neither the engine nor GL, so they can also be driven on their own with any bytes at all.
#ifndef GRAPHREPLIES_H
#define GRAPHREPLIES_H

#include "Engine/Source/Tools/CCBaseTypes.h"

#include <string>
#include <vector>

struct FriendData
{
    CCText id;
    CCText name;
    // The last blank-separated word of name.
    CCText lastName;
    // The banner the friend is filed under (GraphReplies::BannerOf), set by SortFriends.
    int banner = 0;
};

// One photo of a list, with the addresses the service gave for it.
struct PhotoData
{
    CCText id;
    CCText thumbnailURL;
    CCText sourceURL;
};

// One album of an album page.
struct AlbumEntry
{
    CCText id;
    CCText name;
};

// A person's profile as far as the application reads it.
struct ProfileData
{
    CCText id;
    CCText name;
    bool hasID = false;
    bool hasName = false;
};

namespace GraphReplies
{
// The service answers at most this many friends in one reply.
constexpr int MaximumFriends = 5000;

// The friends list's banners: "A" to "Z", then "#" for everyone whose last name starts with no
// letter of A to Z, accents aside (another script, a digit, a symbol).
constexpr int BannerCount = 27;
const char *BannerLabel(int banner);
// The banner of a last name: that of the letter its first character is based on, with accents
// and case folded (Ångström and ångström under "A", Øberg under "O"), or "#".
int BannerOf(const char *lastName);

// Appends the entries of a friends reply that carry both "id" (not empty) and "name" as strings, at most
// maximum of them, in the reply's order. False, with nothing added, when the body holds no
// "data" list: such a reply says nothing about who the friends are.
bool ParseFriends(const char *body, CCList<FriendData *> &friends, int maximum = MaximumFriends);
// The list's order, as people expect it: by banner, so that everyone stands under their letter
// and "#" comes last; within a banner by last name, then by the whole name, both in the order
// of the system's locale; then by id, so that the order is total.
bool FriendBefore(const FriendData *a, const FriendData *b);
// Sorts the list in that order and sets every entry's banner. Each name is analysed once, so
// thousands of friends stay cheap.
void SortFriends(CCList<FriendData *> &friends);
// Moves every entry of previous whose id is not in current to the end of former, keeping their
// order; true when any moved.
bool MoveFormerFriends(CCList<FriendData *> &previous, const CCList<FriendData *> &current,
                       CCList<FriendData *> &former);

// "cache/formerFriends.txt": one line per former friend, id, TAB, name, lines joined by LF.
// Lines that are not exactly two fields are skipped.
void ParseFormerFriends(const char *content, CCList<FriendData *> &former);
// Tabs and line breaks inside a field become blanks, so that every entry stays one line.
std::string FormatFormerFriends(const CCList<FriendData *> &former);

// A person's Graph object; false when the body does not parse as JSON.
bool ParseProfile(const char *body, ProfileData &profile);

// A page of a photo list: its entries with "id" (not empty), "picture" and "source" as strings, in order,
// and the address of the following page (empty on the last page). False, with nothing added,
// when the body holds no "data" list.
bool ParsePhotoPage(const char *body, CCList<PhotoData *> &page, CCText &next);
// A page of an album list: its entries with "id" (not empty) and "name" as strings.
bool ParseAlbumPage(const char *body, CCList<AlbumEntry *> &page, CCText &next);

// Where a page started: the "until=" value of its address (up to the next "&"), or without one
// the address up to its first "&".
std::string PreviousMarker(const char *url);
// Where a following photo page starts: its "until=" value, else its "after_id=" value, else
// nothing.
std::string NextPhotoMarker(const char *next);
// Where a following album page starts: its "until=" value, else the address up to its first "&".
std::string NextAlbumMarker(const char *next);

// Where merging a page into a list starts: after the entry the page follows, or at the top when
// there is none (a first page, or that entry has left the list).
template <typename T> int StartPosition(const CCList<T *> &list, const CCText &lastID)
{
    if (lastID.isEmpty())
    {
        return 0;
    }
    for (int i = 0; i < list.length; ++i)
    {
        if (list.items[i]->id == lastID.get())
        {
            return i + 1;
        }
    }
    return 0;
}

// Takes out of the page (and deletes) every entry that already stands in the list above
// position start. A page follows the entry just above start, so such an entry came with an
// earlier page: pages taken by offset overlap by one entry whenever something is added between
// two of them, and the rest of the page still belongs below. Returns how many were taken out.
template <typename T, typename U> int DropEarlierEntries(const CCList<T *> &list, CCList<U *> &page, int start)
{
    int dropped = 0;
    for (int i = 0; i < page.length;)
    {
        U *entry = page.items[i];
        bool earlier = false;
        for (int j = 0; j < start && j < list.length && !earlier; ++j)
        {
            earlier = list.items[j]->id == entry->id.get();
        }
        if (earlier)
        {
            page.removeAt(i);
            delete entry;
            dropped++;
        }
        else
        {
            ++i;
        }
    }
    return dropped;
}

// The pages a chain of follow-up requests has taken so far: where each started (its previous
// marker) and its address. Each page's request carries the trail of the pages before it.
struct PageTrail
{
    std::vector<std::string> markers;
    std::vector<std::string> addresses;
};
// Notes the page of that address as taken.
void AddToTrail(PageTrail &trail, const char *address);
// True when the next page leads back into the trail: its marker is where a page already taken
// started (the service sent one of them again), or its address is one already taken (the
// paging goes round in a circle).
bool LeadsBack(const PageTrail &trail, const char *next, const std::string &nextMarker);

// Walks the page from position start of the list: an entry whose id is already at its position
// is kept as it is; for any other, insert(index in the page, position) must put that entry into
// the list at that position. So a page that repeats the list changes nothing, and entries that
// appeared since are inserted where they belong.
template <typename T, typename U, typename Insert>
void MergePage(const CCList<T *> &list, const CCList<U *> &page, int start, Insert insert)
{
    int position = start;
    for (int i = 0; i < page.length; ++i, ++position)
    {
        if (position < list.length && list.items[position]->id == page.items[i]->id.get())
        {
            continue;
        }
        insert(i, position);
    }
}
} // namespace GraphReplies

#endif
