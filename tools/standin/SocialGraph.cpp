/*
 * Builds a social graph from a seed and then edits it in place. People, albums and photos sit in
 * three vectors that only grow between calls to generate, and an id is a base plus the vector
 * index, so lookups are a range check and a subtraction. Generation stores the people first, then
 * albums and photos with their tags, and sorts the lists by time at the end. The editing methods
 * keep paired records in step: friendOrder with friendSet, and a photo's tags with taggedIn. Times
 * come either from a seeded draw or from one step past latestTime, and usedTimes keeps them
 * distinct.
 */
#include "SocialGraph.h"

#include "Random.h"

#include <algorithm>

namespace standin {

namespace {

// A name is picked by a draw modulo the table's length, so adding or removing an entry renames
// people for a given seed, though their ids and times stay the same.
const char *const FirstNames[] = {
    "Anna", "Ben", "Chloé", "David", "Elena", "Finn", "Greta", "Hugo", "Ingrid", "Jonas",
    "Kira", "Liam", "Maja", "Noah", "Olivia", "Pablo", "Quinn", "Rosa", "Søren", "Tara",
    "Uma", "Viktor", "Wen", "Xavier", "Yara", "Zoë", "Björn", "Łukasz", "Ágnes", "François",
    "Renée", "Mia", "Oscar", "Lena", "Mateo", "Hana", "Ivan", "Nora", "Emil", "Sara",
    "Tomás", "Ines", "Kofi", "Leila", "Ruth", "Sam", "Jana", "Omar",
};
const char *const LastNames[] = {
    "Andersen", "Baker", "Costa", "Dvořák", "Eriksson", "Fischer", "García", "Hughes",
    "Ivanova", "Jensen", "Kowalski", "Larsen", "Müller", "Novak", "O'Brien", "Pereira",
    "Quint", "Rossi", "Schmidt", "Tanaka", "Ueda", "Varga", "Weber", "Xu", "Yilmaz",
    "Zimmermann", "Núñez", "Øberg", "Ångström", "Çelik", "Brontë", "Lefèvre", "van Dijk",
    "da Silva", "Moreau", "Nakamura", "Okafor", "Petrov", "Quinlan", "Reyes", "Sato",
    "Thompson", "Urban", "Vogel", "Walsh", "Young", "Zhang", "abel",
};
const char *const AlbumNames[] = {
    "Profile Pictures", "Mobile Uploads", "Wall Photos", "Summer 2011", "Holiday in Crete",
    "Birthday", "Sommer in Malmö", "Café nights", "Hiking", "Wedding", "Christmas",
    "Road trip", "New flat", "Concert", "Beach day", "Garden", "Ski week in Zürich",
    "Graduation", "Festival", "Family", "Weekend away", "Snow!", "Street food", "Old photos",
};
// People and albums in other scripts: Greek, Cyrillic, Arabic and Hebrew (right to left),
// Devanagari (conjuncts), Chinese, Japanese and Korean, an emoji; first name, then last name
// (empty for a single name).
const char *const WorldNames[][2] = {
    {"Νίκος", "Παπαδόπουλος"}, {"Дмитрий", "Иванов"}, {"محمد", "العلي"}, {"נועה", "לוי"},
    {"प्रिया", "शर्मा"}, {"王小明", ""}, {"花子", "山田"}, {"김민준", ""}, {"Sunny", "😀"},
    {"Ελένη", "Γεωργίου"}, {"Анна", "Смирнова"}, {"فاطمة", "حسن"}, {"דוד", "כהן"},
    {"राहुल", "क्षत्रिय"}, {"李娜", ""}, {"さくら", "佐藤"}, {"서연", "이"}, {"Mei", "🌸"},
};
const char *const WorldAlbumNames[] = {
    "Καλοκαίρι 2011", "Летний отдых", "رحلة إلى دبي", "חופשה באילת", "दिवाली", "春节",
    "お花見", "제주도 여행", "Ünterwegs 🎉", "Ελληνικά νησιά", "Москва", "عيد ميلاد",
};
// Names in ASCII alone, for measuring against names in many scripts.
const char *const AsciiFirstNames[] = {"Anna", "Ben", "Chloe", "David", "Elena", "Finn", "Greta", "Hugo", "Ingrid", "Jonas",
                                       "Kira", "Liam", "Maja", "Noah", "Olivia", "Pablo", "Quinn", "Rosa"};
const char *const AsciiLastNames[] = {"Andersen", "Baker", "Costa", "Dvorak", "Eriksson", "Fischer", "Garcia", "Hughes",
                                      "Ivanova", "Jensen", "Kowalski", "Larsen", "Muller", "Novak", "OBrien", "Pereira",
                                      "Quint", "Rossi"};
const char *const AsciiAlbumNames[] = {"Profile Pictures", "Mobile Uploads", "Wall Photos", "Summer 2011", "Holiday in Crete",
                                       "Birthday", "Hiking", "Wedding"};
// The sample's fixed people in other scripts: friends 13 to 21, so that graphs of up to 12
// friends stay as they were.
constexpr int FirstWorldFriend = 13;
// Friend 13 + n reads row n of WorldNames, so this must not exceed its number of rows. The rows
// after the ninth are reached only by the mixed name set.
constexpr int WorldFriends = 9;

const char *const Captions[] = {
    "Sunset", "Us!", "Best day ever", "Look who's here", "Crêpes for breakfast",
    "Made it to the top", "Too much cake", "Rainy afternoon", "The view", "Road ahead",
};
// Width, then height. Every shape stays far below Pictures::CameraPixels; the largest, 640 x 640,
// has 409600 pixels.
const int PictureShapes[][2] = {{720, 540}, {540, 720}, {640, 640}, {800, 450}};

// The camera-sized photos of the large-photo album, in the order they come in its list.
struct LargePicture
{
    int width;
    int height;
    Photo::Encoding encoding;
    const char *caption;
};
// Every row is above Pictures::CameraPixels: the smallest, 4032 x 3024, has 12192768 pixels
// against a limit of 4000000.
const LargePicture LargePictures[] = {
    {6000, 4000, Photo::Encoding::Baseline, "6000 x 4000"},
    {4032, 3024, Photo::Encoding::Progressive, "12 MP, progressive"},
    {4240, 5656, Photo::Encoding::Baseline, "24 MP, upright"},
    {4032, 3024, Photo::Encoding::Cmyk, "12 MP, CMYK"},
    {6000, 4000, Photo::Encoding::Grey, "6000 x 4000, greyscale"},
    {5656, 4240, Photo::Encoding::Progressive, "24 MP, progressive"},
};

// Takes the length from the array type, so a table can grow without a count to update. It returns
// int to suit Random::below.
template <typename T, size_t N> constexpr int countOf(T (&)[N]) { return int(N); }

// 2009-01-01: everything in the sample graph happened during the three years after it.
constexpr qint64 Epoch = 1230768000;
// In seconds: 1095 days, none of the three years being a leap year, so draws end just before
// 2012-01-01.
constexpr qint64 Span = 3 * 365 * 86400;

} // namespace

// Each range is half open and ends at the current vector size. With three people, PersonBase to
// PersonBase + 2 are people and PersonBase + 3 is None, as are 0 and negative ids.
Kind SocialGraph::kindOf(Id id) const
{
    if (id >= PersonBase && id < PersonBase + Id(people.size()))
        return Kind::Person;
    if (id >= AlbumBase && id < AlbumBase + Id(albums.size()))
        return Kind::Album;
    if (id >= PhotoBase && id < PhotoBase + Id(photos.size()))
        return Kind::Photo;
    return Kind::None;
}

// The pointer goes straight into the vector, so it holds only until people is added to or
// generated anew. The same goes for album and photo with their own vectors.
const Person *SocialGraph::person(Id id) const
{
    return kindOf(id) == Kind::Person ? &people[size_t(id - PersonBase)] : nullptr;
}

const Album *SocialGraph::album(Id id) const
{
    return kindOf(id) == Kind::Album ? &albums[size_t(id - AlbumBase)] : nullptr;
}

const Photo *SocialGraph::photo(Id id) const
{
    return kindOf(id) == Kind::Photo ? &photos[size_t(id - PhotoBase)] : nullptr;
}

// Draws a time from the range that starts at from and is span seconds long, and leaves a new seed
// in state. A taken second moves the result forward to the next free one: if 100 and 101 are used,
// a draw of 100 gives 102. A run of taken seconds at the end can therefore carry it past the
// range. The span must be above zero, as it is a divisor.
qint64 SocialGraph::uniqueTime(quint32 &state, qint64 from, qint64 span)
{
    Random random(state);
    qint64 time = from + qint64(random.next() % quint64(span));
    state = quint32(random.next());
    while (usedTimes.contains(time))
        time++;
    usedTimes.insert(time);
    // Keeps latestTime at or above every time handed out, which is what makes ++latestTime a free
    // time elsewhere.
    latestTime = std::max(latestTime, time);
    return time;
}

void SocialGraph::sortByTimeDescending(std::vector<Id> &ids) const
{
    // The times are looked up by id, so the objects must already be in their vectors. An id not
    // stored yet would count as -1 and sink to the end.
    std::sort(ids.begin(), ids.end(), [this](Id a, Id b) { return timeOf(a) > timeOf(b); });
}

void SocialGraph::generate(quint32 newSeed, int friendCount, NameSet names, int largePhotos)
{
    // Kept because addFriend later derives a newcomer's seed from it in the same way as the loops
    // below.
    seed = newSeed;
    nameSet = names;
    friendCount = std::clamp(friendCount, 0, MaxFriends);
    people.clear();
    albums.clear();
    photos.clear();
    friendOrder.clear();
    friendSet.clear();
    taggedIn.clear();
    usedTimes.clear();
    latestTime = 0;
    largePhotoPerson = 0;

    // One more than the friends, for the user at index 0.
    people.reserve(size_t(friendCount) + 1);
    // Each person draws from a generator of their own, so the first friends of a bigger graph
    // keep their names whatever comes after them.
    for (int index = 0; index <= friendCount; index++)
        newPerson(quint32(Random(quint64(seed) << 32 | quint32(index)).next()), index, friendCount);
    userId = PersonBase;
    for (int index = 1; index <= friendCount; index++) {
        Id id = PersonBase + index;
        friendOrder.push_back(id);
        friendSet.insert(id);
    }
    // Albums come after every person exists, because photos tag people from the whole list.
    for (int index = 0; index <= friendCount; index++) {
        // The same value that seeded the person above. The xor gives the albums a stream of their
        // own, so a further draw in newPerson would not shift what the albums contain.
        quint32 personSeed = quint32(Random(quint64(seed) << 32 | quint32(index)).next());
        generateAlbums(people[size_t(index)], personSeed ^ 0x5A5A5A5Au, friendCount);
    }
    // After everyone else, so that the rest of the graph is the same with or without them.
    if (largePhotos > 0)
        addLargePhotoFriend(std::min(largePhotos, MaxLargePhotos));
    // So far friends are in id order and tag lists in the order photos were made. They are sorted
    // once here, when every object, the large-photo friend included, can be looked up.
    sortByTimeDescending(friendOrder);
    for (auto it = taggedIn.begin(); it != taggedIn.end(); ++it)
        sortByTimeDescending(it.value());
}

// The id comes from the vector size while the fixed cases go by index, so callers must pass index
// equal to people.size(). The returned reference lasts until the next person is added.
Person &SocialGraph::newPerson(quint32 personSeed, int index, int friendCount)
{
    Random random(personSeed);
    Person person;
    person.id = PersonBase + Id(people.size());
    // Each name takes one draw whichever set it comes from, so the name set changes nothing
    // else about the person.
    const quint64 first = random.next();
    const quint64 last = random.next();
    person.firstName = QString::fromUtf8(FirstNames[first % quint64(countOf(FirstNames))]);
    person.lastName = QString::fromUtf8(LastNames[last % quint64(countOf(LastNames))]);
    if (nameSet == NameSet::Ascii) {
        person.firstName = QString::fromUtf8(AsciiFirstNames[first % quint64(countOf(AsciiFirstNames))]);
        person.lastName = QString::fromUtf8(AsciiLastNames[last % quint64(countOf(AsciiLastNames))]);
    } else if (nameSet == NameSet::Mixed && first % 2 == 0) {
        // The choice of table used up the parity of first: an even number modulo 18 rows would
        // reach only the even rows. The row is therefore picked with last, and both halves of the
        // name come from that one row.
        person.firstName = QString::fromUtf8(WorldNames[last % quint64(countOf(WorldNames))][0]);
        person.lastName = QString::fromUtf8(WorldNames[last % quint64(countOf(WorldNames))][1]);
    } else if (nameSet == NameSet::Sample && index >= FirstWorldFriend && index < FirstWorldFriend + WorldFriends) {
        person.firstName = QString::fromUtf8(WorldNames[index - FirstWorldFriend][0]);
        person.lastName = QString::fromUtf8(WorldNames[index - FirstWorldFriend][1]);
    }
    // About 12 in 100 get no picture. The draw is made for everyone, even where a fixed case below
    // overrides it, so the draws after it stay aligned.
    person.hasPicture = !random.chance(12);
    // A few fixed people so that every sample graph of a useful size shows the awkward cases:
    // accents, a single name, a person without a picture.
    if (index == 0)
        person.hasPicture = true;
    if (index == 1) {
        person.firstName = QString::fromUtf8(nameSet == NameSet::Ascii ? "Jose" : "José");
        person.lastName = QString::fromUtf8(nameSet == NameSet::Ascii ? "Nunez" : "Núñez");
        person.hasPicture = true;
    } else if (index == 2) {
        person.firstName = QStringLiteral("Zephyr");
        person.lastName.clear();
    } else if (index == 3 && friendCount >= 4) {
        person.hasPicture = false;
    }
    quint32 state = quint32(random.next());
    // The user has no friendship date, so takes no second from usedTimes and has time 0. The user
    // is never put in friendOrder, so the 0 is never sorted there.
    person.since = index == 0 ? 0 : uniqueTime(state, Epoch, Span);
    people.push_back(person);
    return people.back();
}

// Gives the owner 0 to 6 albums and appends everything to the shared vectors. Here friendCount
// limits who can be tagged: people with index 0 to friendCount, who must all exist already. The
// taggedIn lists are left unsorted for the caller.
void SocialGraph::generateAlbums(Person &owner, quint32 personSeed, int friendCount)
{
    Random random(personSeed);
    int albumCount = random.below(7);
    for (int a = 0; a < albumCount; a++) {
        Album album;
        album.id = AlbumBase + Id(albums.size());
        album.owner = owner.id;
        const quint64 name = random.next();
        album.name = QString::fromUtf8(AlbumNames[name % quint64(countOf(AlbumNames))]);
        // The offset from PersonBase is the person's index, so this picks the same friends 13 to
        // 21 who get names in other scripts.
        const bool worldOwner = owner.id - PersonBase >= FirstWorldFriend && owner.id - PersonBase < FirstWorldFriend + WorldFriends;
        if (nameSet == NameSet::Ascii)
            album.name = QString::fromUtf8(AsciiAlbumNames[name % quint64(countOf(AsciiAlbumNames))]);
        else if ((nameSet == NameSet::Mixed && name % 2 == 0) || (nameSet == NameSet::Sample && worldOwner))
            album.name = QString::fromUtf8(WorldAlbumNames[name % quint64(countOf(WorldAlbumNames))]);
        quint32 state = quint32(random.next());
        album.time = uniqueTime(state, Epoch, Span);
        // Most albums fit one page of 12; a quarter need two to four pages.
        int photoCount = random.chance(25) ? 13 + random.below(28) : random.below(13);
        for (int p = 0; p < photoCount; p++) {
            Photo photo;
            photo.id = PhotoBase + Id(photos.size());
            photo.album = album.id;
            photo.owner = owner.id;
            photo.number = p + 1;
            if (random.chance(30))
                photo.caption = QString::fromUtf8(Captions[random.below(countOf(Captions))]);
            const int *shape = PictureShapes[random.below(countOf(PictureShapes))];
            photo.width = shape[0];
            photo.height = shape[1];
            // A fresh seed for each time, taken as one draw from the main stream. A search for a
            // free second inside uniqueTime thus never changes the captions, shapes or tags that
            // follow.
            state = quint32(random.next());
            photo.time = uniqueTime(state, Epoch, Span);
            if (random.chance(50))
                photo.tags.push_back(owner.id);
            int others = random.below(3);
            // A user without friends gets no extra tags, since the only candidate would be the
            // user.
            for (int t = 0; t < others && friendCount > 0; t++) {
                // The + 1 brings in the user at offset 0: with 5 friends the offsets are 0 to 5. A
                // person drawn twice is tagged once, so a photo can end up with fewer tags than
                // drawn.
                Id tagged = PersonBase + random.below(friendCount + 1);
                if (std::find(photo.tags.begin(), photo.tags.end(), tagged) == photo.tags.end())
                    photo.tags.push_back(tagged);
            }
            for (Id tagged : photo.tags)
                taggedIn[tagged].push_back(photo.id);
            album.photos.push_back(photo.id);
            // Must happen before the next photo is made, because its id is taken from
            // photos.size().
            photos.push_back(photo);
        }
        // Works only now that the photos are stored, since the sort reads their times. The owner's
        // albums are sorted after the loop for the same reason.
        sortByTimeDescending(album.photos);
        owner.albums.push_back(album.id);
        albums.push_back(album);
    }
    sortByTimeDescending(owner.albums);
}

// Makes no random draws: times count up from latestTime and sizes follow from the position. The
// person is stored last, so generate must sort friendOrder after this returns.
void SocialGraph::addLargePhotoFriend(int photoCount)
{
    Person person;
    person.id = PersonBase + Id(people.size());
    person.firstName = QStringLiteral("Ansel");
    person.lastName = QString::fromUtf8("Großformat");
    person.hasPicture = true;
    // Everything of theirs is newer than the rest of the graph: the newest friend, the newest photos.
    person.since = ++latestTime;
    usedTimes.insert(person.since);
    largePhotoPerson = person.id;
    friendOrder.push_back(person.id);
    friendSet.insert(person.id);

    Album album;
    album.id = AlbumBase + Id(albums.size());
    album.owner = person.id;
    album.name = QStringLiteral("Large Photos");
    album.time = ++latestTime;
    usedTimes.insert(album.time);
    // Posted oldest first, so that the list (newest first) starts with a large photo and has
    // one at every third place, the kinds taking turns.
    for (int p = 0; p < photoCount; p++) {
        Photo photo;
        photo.id = PhotoBase + Id(photos.size());
        photo.album = album.id;
        photo.owner = person.id;
        photo.number = p + 1;
        // Where the photo will stand in the finished list, from 0. With 4 photos, p = 0 gets place
        // 3 and p = 3 gets place 0, so the first and last posted are the large ones.
        const int place = photoCount - 1 - p;
        if (place % 3 == 0) {
            // Places 0, 3, 6 and so on take rows 0, 1, 2 and so on; after six rows the kinds start
            // over at place 18.
            const LargePicture &large = LargePictures[(place / 3) % countOf(LargePictures)];
            photo.width = large.width;
            photo.height = large.height;
            photo.encoding = large.encoding;
            photo.caption = QString::fromLatin1(large.caption);
        } else {
            photo.width = PictureShapes[p % countOf(PictureShapes)][0];
            photo.height = PictureShapes[p % countOf(PictureShapes)][1];
        }
        photo.time = ++latestTime;
        usedTimes.insert(photo.time);
        photo.tags.push_back(person.id);
        taggedIn[person.id].push_back(photo.id);
        album.photos.push_back(photo.id);
        photos.push_back(photo);
    }
    sortByTimeDescending(album.photos);
    person.albums.push_back(album.id);
    albums.push_back(album);
    people.push_back(person);
}

std::vector<Id> SocialGraph::friends() const
{
    return friendOrder;
}

// Gives a copy, and an empty list for someone without tags or an unknown id, without adding an
// entry to taggedIn.
std::vector<Id> SocialGraph::taggedPhotos(Id personId) const
{
    return taggedIn.value(personId);
}

Id SocialGraph::coverOf(Id albumId) const
{
    const Album *found = album(albumId);
    // The front is the newest because every change to the list keeps it sorted. A photo taken out
    // of the album stops being its cover.
    return found && !found->photos.empty() ? found->photos.front() : 0;
}

qint64 SocialGraph::timeOf(Id id) const
{
    switch (kindOf(id)) {
    case Kind::Person:
        return people[size_t(id - PersonBase)].since;
    case Kind::Album:
        return albums[size_t(id - AlbumBase)].time;
    case Kind::Photo:
        return photos[size_t(id - PhotoBase)].time;
    case Kind::None:
        break;
    }
    return -1;
}

// Ends the friendship only: the person, their albums and their tags stay, so their ids still
// resolve and befriend can bring them back.
bool SocialGraph::unfriend(Id personId)
{
    if (!friendSet.remove(personId))
        return false;
    friendOrder.erase(std::find(friendOrder.begin(), friendOrder.end(), personId));
    return true;
}

bool SocialGraph::befriend(Id personId)
{
    if (!person(personId) || personId == userId || friendSet.contains(personId))
        return false;
    friendSet.insert(personId);
    friendOrder.push_back(personId);
    // The old since is kept, so a returning friend goes back to their former place in the list and
    // not to the top.
    sortByTimeDescending(friendOrder);
    return true;
}

// Adds a person whose seed depends on the graph's seed and the next free index, so the same calls
// after the same generate give the same people. A blank name keeps the generated one.
Id SocialGraph::addFriend(const QString &name)
{
    int index = int(people.size());
    quint32 personSeed = quint32(Random(quint64(seed) << 32 | quint32(index)).next());
    // The friend count is taken before the newcomer joins, so the people who can be tagged with it
    // all exist already.
    Person &added = newPerson(personSeed, index, int(friendOrder.size()));
    // A new friendship is the newest one, so the friend list shows it first.
    usedTimes.remove(added.since);
    // Replaces the time newPerson drew, whose second is given back just above.
    added.since = ++latestTime;
    usedTimes.insert(added.since);
    QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) {
        // Splits at the first space only: "Ana de la Cruz" becomes "Ana" and "de la Cruz". A
        // single word leaves the last name empty.
        int space = trimmed.indexOf(' ');
        added.firstName = space < 0 ? trimmed : trimmed.left(space);
        added.lastName = space < 0 ? QString() : trimmed.mid(space + 1);
    }
    Id id = added.id;
    generateAlbums(people.back(), personSeed ^ 0x5A5A5A5Au, int(friendOrder.size()));
    // The new photos have times from the sample's three years and were appended to the lists of
    // people already in the graph, so each list they touched is sorted again. Sorting one list
    // several times does no harm.
    for (Id albumId : people.back().albums)
        for (Id photoId : albums[size_t(albumId - AlbumBase)].photos)
            for (Id tagged : photos[size_t(photoId - PhotoBase)].tags)
                sortByTimeDescending(taggedIn[tagged]);
    friendSet.insert(id);
    // No sort is needed, as since is now the highest time in the graph.
    friendOrder.insert(friendOrder.begin(), id);
    return id;
}

bool SocialGraph::untag(Id photoId, Id personId)
{
    if (!photo(photoId))
        return false;
    auto &tags = photos[size_t(photoId - PhotoBase)].tags;
    auto found = std::find(tags.begin(), tags.end(), personId);
    if (found == tags.end())
        return false;
    tags.erase(found);
    auto &list = taggedIn[personId];
    // The photo is sure to be in the list, because every place that adds a tag writes both sides.
    // That must stay so: erasing the end iterator is undefined.
    list.erase(std::find(list.begin(), list.end(), photoId));
    return true;
}

bool SocialGraph::tag(Id photoId, Id personId)
{
    if (!photo(photoId) || !person(personId))
        return false;
    auto &tags = photos[size_t(photoId - PhotoBase)].tags;
    if (std::find(tags.begin(), tags.end(), personId) != tags.end())
        return false;
    tags.push_back(personId);
    auto &list = taggedIn[personId];
    list.push_back(photoId);
    // The photo may be older than others in the list, so it has to move to its place by time.
    sortByTimeDescending(list);
    return true;
}

// Changes only what the album lists. The photo itself remains, with its album field and its tags,
// and can be listed again with addToAlbum.
bool SocialGraph::removeFromAlbum(Id albumId, Id photoId)
{
    if (!album(albumId))
        return false;
    auto &list = albums[size_t(albumId - AlbumBase)].photos;
    auto found = std::find(list.begin(), list.end(), photoId);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// The photo may come from another album and can be listed in several at once; its album field
// still names the one it was posted to.
bool SocialGraph::addToAlbum(Id albumId, Id photoId)
{
    if (!album(albumId) || !photo(photoId))
        return false;
    auto &list = albums[size_t(albumId - AlbumBase)].photos;
    if (std::find(list.begin(), list.end(), photoId) != list.end())
        return false;
    list.push_back(photoId);
    sortByTimeDescending(list);
    return true;
}

Id SocialGraph::addPhoto(Id albumId, const QString &caption, const std::vector<Id> &tagged)
{
    const Album *target = album(albumId);
    if (!target)
        return 0;
    // All ids are checked before anything changes, so one unknown person gives 0 and leaves the
    // graph as it was.
    for (Id personId : tagged)
        if (!person(personId))
            return 0;
    Photo added;
    added.id = PhotoBase + Id(photos.size());
    added.album = albumId;
    added.owner = target->owner;
    added.caption = caption;
    // With three photos listed the new one gets number 4.
    added.number = int(target->photos.size()) + 1;
    // PhotoBase divides by 4, so the shapes go round with the photo's index: the photo at index 5
    // gets shape 1, 540 x 720.
    const int *shape = PictureShapes[added.id % countOf(PictureShapes)];
    added.width = shape[0];
    added.height = shape[1];
    // Newest of all, so it heads every list it is in.
    added.time = ++latestTime;
    usedTimes.insert(added.time);
    // A person given twice is tagged once, at the first position. Otherwise taggedIn would list
    // the photo twice and untag would remove only one of them.
    for (Id personId : tagged)
        if (std::find(added.tags.begin(), added.tags.end(), personId) == added.tags.end())
            added.tags.push_back(personId);
    photos.push_back(added);
    auto &list = albums[size_t(albumId - AlbumBase)].photos;
    // Put at the front without a sort, which is right only because its time was just made the
    // highest. The tag lists below rely on the same.
    list.insert(list.begin(), added.id);
    for (Id personId : added.tags) {
        auto &taggedList = taggedIn[personId];
        taggedList.insert(taggedList.begin(), added.id);
    }
    return added.id;
}

// Sets the flag alone and returns true even when it already had that value.
bool SocialGraph::setHasPicture(Id personId, bool hasPicture)
{
    if (!person(personId))
        return false;
    people[size_t(personId - PersonBase)].hasPicture = hasPicture;
    return true;
}

} // namespace standin
