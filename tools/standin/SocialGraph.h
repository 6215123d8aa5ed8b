// The stand-in's sample social graph: the logged-in user, their friends, everyone's albums and
// photos and who is tagged where. Generated from a seed so that every run with the same seed and
// size serves the same ids, names, times and pictures; tests then change it through the controls.
#ifndef STANDIN_SOCIALGRAPH_H
#define STANDIN_SOCIALGRAPH_H

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace standin {

using Id = qint64;

// Every object has a time (seconds since 1970) that is unique across the whole graph, so lists
// sorted by it never tie and "until=" paging never skips or repeats an entry.
struct Person
{
    Id id = 0;
    QString firstName;
    QString lastName; // empty for a person known by one name only
    bool hasPicture = true;
    qint64 since = 0; // when the friendship began; orders the friend list
    std::vector<Id> albums; // newest first
    QString name() const { return lastName.isEmpty() ? firstName : firstName + ' ' + lastName; }
};

struct Album
{
    Id id = 0;
    Id owner = 0;
    QString name;
    qint64 time = 0;
    std::vector<Id> photos; // the photos the album lists now, newest first
};

struct Photo
{
    // How the full picture is stored: the forms cameras and editors write besides the plain one.
    enum class Encoding { Baseline, Progressive, Cmyk, Grey };

    Id id = 0;
    Id album = 0; // the album it was posted to
    Id owner = 0;
    QString caption; // empty when the owner gave none
    int number = 0; // position in its album when posted, from 1; drawn on the picture
    qint64 time = 0;
    int width = 0;
    int height = 0;
    Encoding encoding = Encoding::Baseline;
    std::vector<Id> tags; // people tagged in it, in the order they were tagged
};

enum class Kind { None, Person, Album, Photo };

// Which names people and albums get: the sample's mix (mostly Latin, accents, and from 13
// friends on a few in other scripts), plain ASCII only, or names in many scripts throughout.
enum class NameSet { Sample, Ascii, Mixed };

class SocialGraph
{
public:
    static constexpr int MaxFriends = 5000;
    static constexpr int MaxLargePhotos = 200;

    // The user is the first person; friends follow. Deterministic for (seed, friendCount,
    // names, largePhotos); the name set changes names only, never ids, times, albums, photos or
    // tags. With largePhotos above 0 one more friend follows them all, Ansel Großformat, whose
    // album "Large Photos" holds that many photos, every third one of camera size (see README).
    void generate(quint32 seed, int friendCount, NameSet names = NameSet::Sample, int largePhotos = 0);
    // Ansel Großformat, or 0 without large photos.
    Id largePhotoFriend() const { return largePhotoPerson; }

    Id user() const { return userId; }
    Kind kindOf(Id id) const;
    const Person *person(Id id) const;
    const Album *album(Id id) const;
    const Photo *photo(Id id) const;

    // The user's friends, newest friendship first.
    std::vector<Id> friends() const;
    bool isFriend(Id person) const { return friendSet.contains(person); }
    // What the user may see: their own things and their friends'.
    bool visible(Id person) const { return person == userId || isFriend(person); }
    // Photos a person is tagged in, newest first.
    std::vector<Id> taggedPhotos(Id person) const;
    // The photo shown for an album: the newest it lists, 0 for an empty album.
    Id coverOf(Id album) const;
    // The time of any object, -1 for an unknown id.
    qint64 timeOf(Id id) const;
    qint64 newestTime() const { return latestTime; }
    int photoCount() const { return int(photos.size()); }
    int peopleCount() const { return int(people.size()); }

    // Changes made by the test controls. Each returns false when it does not apply (unknown id,
    // already so), and then changes nothing.
    bool unfriend(Id person);
    bool befriend(Id person);
    Id addFriend(const QString &name); // a new person with albums and photos of their own
    bool untag(Id photo, Id person);
    bool tag(Id photo, Id person);
    bool removeFromAlbum(Id album, Id photo);
    bool addToAlbum(Id album, Id photo);
    Id addPhoto(Id album, const QString &caption, const std::vector<Id> &tagged);
    bool setHasPicture(Id person, bool hasPicture);

    static constexpr Id PersonBase = 100000000010000;
    static constexpr Id AlbumBase = 200000000000000;
    static constexpr Id PhotoBase = 300000000000000;

private:
    Person &newPerson(quint32 personSeed, int index, int friendCount);
    NameSet nameSet = NameSet::Sample;
    void generateAlbums(Person &owner, quint32 personSeed, int friendCount);
    void addLargePhotoFriend(int photoCount);
    qint64 uniqueTime(quint32 &state, qint64 from, qint64 span);
    void sortByTimeDescending(std::vector<Id> &ids) const;

    quint32 seed = 1;
    Id userId = 0;
    Id largePhotoPerson = 0;
    std::vector<Person> people;
    std::vector<Album> albums;
    std::vector<Photo> photos;
    std::vector<Id> friendOrder;
    QSet<Id> friendSet;
    QHash<Id, std::vector<Id>> taggedIn;
    QSet<qint64> usedTimes;
    qint64 latestTime = 0;
};

} // namespace standin

#endif
