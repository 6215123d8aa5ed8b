// Friends who left, on screen: when each was found gone (and back), kept beside the list of
// former friends in "cache/formerFriendsDates.txt", and the "Former Friends" section at the end
// of the friends list, a row per person with the picture and name the cache holds and the date.
// The friends scene hooks it in with a few calls; its data, dates, layout and rows live here.
#ifndef FORMERFRIENDS_H
#define FORMERFRIENDS_H

#include "GraphReplies.h"

#include <string>
#include <vector>

class CCTile3DButton;
class SceneFriends;
class TileProfile;

// One line of the dates file: a former friend, the day they were found gone and the day they
// were found back. Days are yyyy-mm-dd; empty when unknown (gone) or not so (back).
struct FormerFriendDates
{
    std::string id;
    std::string left;
    std::string back;
};

// One row of the section.
struct FormerFriendRow
{
    std::string id;
    std::string name;
    std::string left;
    std::string back;
};

namespace FormerFriends
{
// Beside "cache/formerFriends.txt", whose two-field lines stay as they are for other readers.
extern const char *const DatesFile;

// yyyy-mm-dd, a day that exists.
bool IsDate(const std::string &text);
// Lines of id, TAB, the day found gone (may be empty) and optionally TAB and the day found
// back, joined by LF. Damaged lines are skipped (their person shows without a date); a later
// line of an id replaces an earlier one.
void ParseDates(const char *content, std::vector<FormerFriendDates> &dates);
std::string FormatDates(const std::vector<FormerFriendDates> &dates);
// What a fresh friends list found today: the ids gone since the list before, and the former
// friends back in it. Leaving again keeps only the latest departure and forgets the return.
// True when anything changed.
bool NoteChanges(std::vector<FormerFriendDates> &dates, const std::vector<std::string> &left,
                 const std::vector<std::string> &back, const std::string &today);
// The day on this machine, yyyy-mm-dd.
std::string Today();
// The whole file, or nothing when it is missing; written whole or not at all.
void LoadDates(std::vector<FormerFriendDates> &dates);
bool SaveDates(const std::vector<FormerFriendDates> &dates);

// One row per person of the former friends list (the name they last had there), newest
// departure first; those without a date after those with one, the latest recorded first.
std::vector<FormerFriendRow> Rows(const CCList<FriendData *> &former,
                                  const std::vector<FormerFriendDates> &dates);
// "left <date>" or "came back <date>" in the system locale's short date; empty without a date.
std::string RowLabel(const FormerFriendRow &row);
} // namespace FormerFriends

// The section of the friends scene: a banner and a row per former friend. Its tiles are objects
// of the scene; the pictures are profile tiles that answer from the cache alone, and a tap on
// one opens that person's cached profile.
class FormerFriendsSection
{
public:
    explicit FormerFriendsSection(SceneFriends *scene);

    // Reads the dates and makes the rows of the former friends list.
    void load(const CCList<FriendData *> &former);
    // After a fresh friends list: former holds the entries moved there from firstNew on;
    // stillFriends the friends of the list before who stayed. Saves the dates when they changed.
    void friendsRefreshed(const CCList<FriendData *> &stillFriends, const CCList<FriendData *> &friends,
                          const CCList<FriendData *> &former, int firstNew);
    // Lays the banner and the rows out from top down; returns the section's bottom edge (top
    // when nobody left).
    float layout(float top, float width, float tileSize, float bannerHeight);
    void show();
    void hide();

    bool empty() const { return rows.empty(); }
    // The banner's top edge, where the strip's entry leads.
    float top() const { return sectionTop; }
    float bottom() const { return sectionBottom; }

    std::vector<FormerFriendRow> rows;
    std::vector<FormerFriendDates> dates;
    // Null while nobody left.
    CCTile3DButton *banner = nullptr;
    // In row order; objects of the scene.
    CCList<TileProfile *> pictureTiles;
    CCList<CCTile3DButton *> nameTiles;
    CCList<CCTile3DButton *> labelTiles;

private:
    void rebuild(const CCList<FriendData *> &former);
    TileProfile *pictureTile(const FormerFriendRow &row);
    CCTile3DButton *textTile(const char *text);

    SceneFriends *scene;
    bool shown = true;
    float sectionTop = 0.0f;
    float sectionBottom = 0.0f;
};

#endif
