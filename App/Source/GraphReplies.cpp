/*
 * Turns JSON replies and tab-separated cache text into new entries appended to the caller's lists,
 * and sorts and compares those entries. List replies pass through ListReply, which keeps the
 * parsed tree alive while members are read from it. SortFriends assigns banners before ordering,
 * and MoveFormerFriends hands entries from one list to another without copying them. For paging,
 * the page parsers give the next address, the marker functions cut a short marker from it,
 * AddToTrail records pages taken and LeadsBack tells whether the next one is among them.
 */
#include "GraphReplies.h"

#include "Engine/Source/CCHostServices.h"

#include <jansson.h>
#include <string.h>

#include <algorithm>

namespace
{
const char *stringMember(json_t *object, const char *key)
{
    // Jansson returns null for a missing key, for an object that is null or of another type, and
    // for a value that is no string, so the two calls chain without checks. The text belongs to
    // the object and lasts as long as it does.
    return json_string_value(json_object_get(object, key));
}

// The parsed body and its "data" array, released together.
class ListReply
{
public:
    explicit ListReply(const char *body)
    {
        if (body == nullptr)
        {
            return;
        }
        json_error_t error;
        root = json_loads(body, 0, &error);
        // The array is a borrowed reference: it lives as long as root and must not be released by
        // itself. data stays null for text that doesn't parse and for a "data" member that is no
        // array, which is the one test callers make.
        json_t *member = root != nullptr ? json_object_get(root, "data") : nullptr;
        if (json_is_array(member))
        {
            data = member;
        }
    }
    // json_decref accepts null, so a reply that never parsed needs no test. Copying is deleted
    // because two copies would release the same root twice.
    ~ListReply() { json_decref(root); }
    ListReply(const ListReply &) = delete;
    ListReply &operator=(const ListReply &) = delete;

    // The address of the following page, or empty on the last page.
    void next(CCText &out) const
    {
        // A reply without "paging" passes null on to stringMember, which ends as an empty address.
        const char *value = stringMember(json_object_get(root, "paging"), "next");
        out = value != nullptr ? value : "";
    }

    json_t *root = nullptr;
    json_t *data = nullptr;
};

// The value of key ("until=") in an address, up to the next "&"; false when it has none.
bool parameterValue(const std::string &url, const char *key, std::string &value)
{
    // For "page?until=50&limit=9" and the key "until=" the value is "50". A key with nothing after
    // it still counts as found, with an empty value; when the key is missing, value is left
    // untouched.
    const size_t at = url.find(key);
    if (at == std::string::npos)
    {
        return false;
    }
    const size_t start = at + strlen(key);
    const size_t end = url.find('&', start);
    value = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::string upToFirstAmpersand(const std::string &url)
{
    // Without an "&" find gives npos, and substr then returns the whole address.
    return url.substr(0, url.find('&'));
}

// A line of the file must stay one line of two fields, whatever the service calls a person.
void appendField(std::string &out, const char *text)
{
    for (const char *at = text; *at != 0; ++at)
    {
        // One character replaces one character, so a tab inside a name can't pass for the tab
        // between the fields.
        out.push_back(*at == '\t' || *at == '\n' || *at == '\r' ? ' ' : *at);
    }
}
} // namespace

namespace GraphReplies
{
bool ParseFriends(const char *body, CCList<FriendData *> &friends, int maximum)
{
    ListReply reply(body);
    if (reply.data == nullptr)
    {
        return false;
    }
    const size_t count = json_array_size(reply.data);
    int added = 0;
    // The maximum counts entries added, not entries looked at, so skipped ones don't use it up. An
    // empty array gives true with nothing added, which tells it apart from a reply that couldn't
    // be read.
    for (size_t i = 0; i < count && added < maximum; ++i)
    {
        json_t *entry = json_array_get(reply.data, i);
        const char *id = stringMember(entry, "id");
        const char *name = stringMember(entry, "name");
        // The list, its order and the comparison with earlier lists need both. An empty id is
        // no id: it never equals itself, so its friend would count as gone after every refresh.
        if (id == nullptr || id[0] == 0 || name == nullptr)
        {
            continue;
        }
        FriendData *person = new FriendData();
        person->id = id;
        person->name = name;
        CCText::lastWord(name, person->lastName);
        friends.add(person);
        added++;
    }
    return true;
}

const char *BannerLabel(int banner)
{
    static const char *const labels[BannerCount] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
                                                    "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "#"};
    // The numbering is that of BannerOf, so 2 gives "C". A number out of range gets "#" instead of
    // reading past the table.
    return banner >= 0 && banner < BannerCount ? labels[banner] : "#";
}

int BannerOf(const char *lastName)
{
    const char letter = CCTextCollator::InitialLetter(lastName);
    // An initial 'C' gives 2. Whatever lies outside A to Z shares the last banner and so sorts
    // after the letters.
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : BannerCount - 1;
}

// Ids are numbers as text: a shorter one is a smaller number.
static int compareIDs(const CCText &a, const CCText &b)
{
    // Plain text order would put "100" before "99"; comparing lengths first puts 99 ahead. This
    // holds for ids without leading zeros.
    if (a.length != b.length)
    {
        return a.length < b.length ? -1 : 1;
    }
    return strcmp(a.get(), b.get());
}

// Sorts friends by banner, ranks of last name and name, and id; the ranks are indexed like
// friends.
static void sortByRanks(CCList<FriendData *> &friends, const std::vector<int> &lastNameRanks,
                        const std::vector<int> &nameRanks)
{
    // Indexes are sorted instead of the friends, because the ranks belong to the original
    // positions. For two friends with ranks 2 and 1 the order becomes 1, 0. The banners must be
    // set before this runs.
    std::vector<int> order(static_cast<size_t>(friends.length));
    for (int i = 0; i < friends.length; ++i)
    {
        order[static_cast<size_t>(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b)
                     {
                         const FriendData *first = friends.items[a];
                         const FriendData *second = friends.items[b];
                         if (first->banner != second->banner)
                         {
                             return first->banner < second->banner;
                         }
                         if (lastNameRanks[static_cast<size_t>(a)] != lastNameRanks[static_cast<size_t>(b)])
                         {
                             return lastNameRanks[static_cast<size_t>(a)] < lastNameRanks[static_cast<size_t>(b)];
                         }
                         if (nameRanks[static_cast<size_t>(a)] != nameRanks[static_cast<size_t>(b)])
                         {
                             return nameRanks[static_cast<size_t>(a)] < nameRanks[static_cast<size_t>(b)];
                         }
                         return compareIDs(first->id, second->id) < 0;
                     });
    // The new order is gathered in a second list, since writing straight into friends would
    // overwrite pointers still to be read.
    std::vector<FriendData *> sorted;
    sorted.reserve(order.size());
    for (const int index : order)
    {
        sorted.push_back(friends.items[index]);
    }
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        friends.items[i] = sorted[i];
    }
}

bool FriendBefore(const FriendData *a, const FriendData *b)
{
    // The banners are worked out from the last names, not read from the entries, so this also
    // works on friends that SortFriends hasn't seen.
    const int bannerA = BannerOf(a->lastName.get()), bannerB = BannerOf(b->lastName.get());
    if (bannerA != bannerB)
    {
        return bannerA < bannerB;
    }
    std::vector<int> ranks;
    // All four texts are ranked in one call, but ranks are compared within a pair: 0 with 1 for
    // the last names, 2 with 3 for the names. The keys follow the same sequence as in sortByRanks.
    CCTextCollator::Rank({a->lastName.get(), b->lastName.get(), a->name.get(), b->name.get()}, ranks);
    if (ranks[0] != ranks[1])
    {
        return ranks[0] < ranks[1];
    }
    if (ranks[2] != ranks[3])
    {
        return ranks[2] < ranks[3];
    }
    return compareIDs(a->id, b->id) < 0;
}

void SortFriends(CCList<FriendData *> &friends)
{
    // These point into the friends' own texts, which must stay unchanged until both rankings are
    // done. Ranking whole lists once spares a text comparison for each step of the sort.
    std::vector<const char *> lastNames, names;
    lastNames.reserve(static_cast<size_t>(friends.length));
    names.reserve(static_cast<size_t>(friends.length));
    for (FriendData *person : friends)
    {
        person->banner = BannerOf(person->lastName.get());
        lastNames.push_back(person->lastName.get());
        names.push_back(person->name.get());
    }
    std::vector<int> lastNameRanks, nameRanks;
    CCTextCollator::Rank(lastNames, lastNameRanks);
    CCTextCollator::Rank(names, nameRanks);
    sortByRanks(friends, lastNameRanks, nameRanks);
}

bool MoveFormerFriends(CCList<FriendData *> &previous, const CCList<FriendData *> &current,
                       CCList<FriendData *> &former)
{
    bool anyGone = false;
    // The index stays put after a removal, because another entry then stands at i. With A, B, C
    // before and A, C now, B moves to former and C is checked at 1. An empty current list moves
    // everyone.
    for (int i = 0; i < previous.length;)
    {
        FriendData *entry = previous.items[i];
        bool stillFriend = false;
        for (const FriendData *person : current)
        {
            if (person->id == entry->id.get())
            {
                stillFriend = true;
                break;
            }
        }
        if (!stillFriend)
        {
            previous.removeAt(i);
            former.add(entry);
            anyGone = true;
            continue;
        }
        ++i;
    }
    return anyGone;
}

void ParseFormerFriends(const char *content, CCList<FriendData *> &former)
{
    if (content == nullptr)
    {
        return;
    }
    CCText text(content);
    CCList<char *> *lines = text.split("\n");
    for (char *line : *lines)
    {
        CCText fields(line);
        CCList<char *> *parts = fields.split("\t");
        // Lines without exactly two fields are skipped. Repeated ids are kept as separate entries,
        // so someone who left twice appears twice.
        if (parts->length == 2)
        {
            FriendData *entry = new FriendData();
            entry->id = parts->items[0];
            entry->name = parts->items[1];
            // The file holds no last name, so it is derived from the name as in ParseFriends.
            CCText::lastWord(entry->name.get(), entry->lastName);
            former.add(entry);
        }
        delete parts;
    }
    delete lines;
}

std::string FormatFormerFriends(const CCList<FriendData *> &former)
{
    std::string content;
    for (int i = 0; i < former.length; ++i)
    {
        // The break goes between entries, so the text doesn't end in an empty line.
        if (i > 0)
        {
            content.push_back('\n');
        }
        appendField(content, former.items[i]->id.get());
        content.push_back('\t');
        appendField(content, former.items[i]->name.get());
    }
    return content;
}

// True means the body was JSON, not that it held a profile; hasID and hasName tell which members
// came. When it returns false the profile is left as it was.
bool ParseProfile(const char *body, ProfileData &profile)
{
    if (body == nullptr)
    {
        return false;
    }
    json_error_t error;
    json_t *root = json_loads(body, 0, &error);
    if (root == nullptr)
    {
        return false;
    }
    const char *id = stringMember(root, "id");
    const char *name = stringMember(root, "name");
    profile.hasID = id != nullptr;
    profile.id = id != nullptr ? id : "";
    profile.hasName = name != nullptr;
    profile.name = name != nullptr ? name : "";
    // id and name point into root, so it is released after their last use.
    json_decref(root);
    return true;
}

bool ParsePhotoPage(const char *body, CCList<PhotoData *> &page, CCText &next)
{
    ListReply reply(body);
    // Cleared before the first return, so a failed page doesn't leave the caller with an earlier
    // address.
    next = "";
    if (reply.data == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < json_array_size(reply.data); ++i)
    {
        json_t *entry = json_array_get(reply.data, i);
        const char *id = stringMember(entry, "id");
        const char *picture = stringMember(entry, "picture");
        const char *source = stringMember(entry, "source");
        // An empty id is no id: it never matches a stored entry, so the photo would be
        // inserted again each time its page is merged.
        if (id == nullptr || id[0] == 0 || picture == nullptr || source == nullptr)
        {
            continue;
        }
        // The addresses keep their scheme: forcing http would send private photos in the clear.
        PhotoData *photo = new PhotoData();
        photo->id = id;
        photo->thumbnailURL = picture;
        photo->sourceURL = source;
        page.add(photo);
    }
    // Read even when every photo was skipped, so a page without usable entries doesn't end the
    // paging.
    reply.next(next);
    return true;
}

bool ParseAlbumPage(const char *body, CCList<AlbumEntry *> &page, CCText &next)
{
    ListReply reply(body);
    next = "";
    if (reply.data == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < json_array_size(reply.data); ++i)
    {
        json_t *entry = json_array_get(reply.data, i);
        const char *id = stringMember(entry, "id");
        const char *name = stringMember(entry, "name");
        // Unlike a photo, an album needs no address, just an id and a name.
        if (id == nullptr || id[0] == 0 || name == nullptr)
        {
            continue;
        }
        AlbumEntry *album = new AlbumEntry();
        album->id = id;
        album->name = name;
        page.add(album);
    }
    reply.next(next);
    return true;
}

std::string PreviousMarker(const char *url)
{
    const std::string address(url != nullptr ? url : "");
    std::string value;
    // "page?until=50&limit=9" gives "50"; "page?limit=9&x=1" has no such value and gives
    // "page?limit=9". Null gives an empty marker.
    return parameterValue(address, "until=", value) ? value : upToFirstAmpersand(address);
}

std::string NextPhotoMarker(const char *next)
{
    const std::string address(next != nullptr ? next : "");
    std::string value;
    // "until=" is preferred and "after_id=" is tried when it is missing. With neither the marker
    // is empty, where the album form falls back to the start of the address.
    if (!parameterValue(address, "until=", value) && !parameterValue(address, "after_id=", value))
    {
        value.clear();
    }
    return value;
}

std::string NextAlbumMarker(const char *next)
{
    const std::string address(next != nullptr ? next : "");
    std::string value;
    // The same rule as PreviousMarker, so a link to a page and the page once taken get equal
    // markers.
    return parameterValue(address, "until=", value) ? value : upToFirstAmpersand(address);
}

void AddToTrail(PageTrail &trail, const char *address)
{
    // Each call adds one marker and one address, so both lists stay equally long.
    trail.markers.push_back(PreviousMarker(address));
    trail.addresses.emplace_back(address != nullptr ? address : "");
}

bool LeadsBack(const PageTrail &trail, const char *next, const std::string &nextMarker)
{
    const std::string address(next != nullptr ? next : "");
    for (const std::string &marker : trail.markers)
    {
        // The marker finds a page again though its address is written differently:
        // "page?until=50&limit=9" and "page?limit=9&until=50" both give "50".
        if (marker == nextMarker)
        {
            return true;
        }
    }
    for (const std::string &taken : trail.addresses)
    {
        // Whole addresses catch what markers miss. For "page?after_id=7&x=1" the trail holds
        // "page?after_id=7" while NextPhotoMarker gives "7", so just the address shows the repeat.
        if (taken == address)
        {
            return true;
        }
    }
    return false;
}
} // namespace GraphReplies
