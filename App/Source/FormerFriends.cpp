/*
 * Keeps a dated record of who vanished from the friends list and who returned, and shows it as a
 * banner with rows of tiles. load fills the dates held in memory from the cache; friendsRefreshed
 * compares two lists, notes the differences through NoteChanges and saves when something changed.
 * Both then call rebuild, which derives the rows from the former list and those dates and matches
 * tiles to them. New tiles are made 1 by 1, so layout has to run after a rebuild to give them size
 * and place. The shown flag makes tiles created while hidden start out invisible.
 */
#include "FormerFriends.h"

#include "Engine/Source/CCHostServices.h"
#include "Engine/Source/Objects/CCTile3DButton.h"
#include "Engine/Source/Rendering/CCModelText.h"
#include "Engine/Source/Tools/CCFileManager.h"
#include "ProfileModel.h"
#include "SceneFriends.h"
#include "TileProfile.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>

namespace FormerFriends
{
const char *const DatesFile = "cache/formerFriendsDates.txt";

namespace
{
// Splits at every separator, keeping empty pieces.
std::vector<std::string> split(const std::string &text, char separator)
{
    // Empty pieces matter to ParseDates: an id followed by a tab gives the id and "", an entry
    // whose day of leaving is unknown. An empty text gives one empty piece, too few fields for a
    // line.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
        {
            return pieces;
        }
        start = at + 1;
    }
}

// The pointer leads into the vector, so a later push_back may leave it dangling; ParseDates and
// NoteChanges look each id up afresh for that reason.
FormerFriendDates *find(std::vector<FormerFriendDates> &dates, const std::string &id)
{
    for (FormerFriendDates &entry : dates)
    {
        if (entry.id == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

const FormerFriendDates *find(const std::vector<FormerFriendDates> &dates, const std::string &id)
{
    for (const FormerFriendDates &entry : dates)
    {
        if (entry.id == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

bool plainField(const std::string &text)
{
    // A tab would add a field, and a line break would cut the line in two, when ParseDates reads
    // it back.
    return text.find_first_of("\t\r\n") == std::string::npos;
}
} // namespace

bool IsDate(const std::string &text)
{
    // The length is checked first, so the fixed positions read below exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    {
        return false;
    }
    // atoi accepts signs and blanks, so the digits are checked before it runs: "2024-+1-05" is
    // refused here.
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    {
        if (text[i] < '0' || text[i] > '9')
        {
            return false;
        }
    }
    const int year = atoi(text.substr(0, 4).c_str());
    const int month = atoi(text.substr(5, 2).c_str());
    const int day = atoi(text.substr(8, 2).c_str());
    // February has 29 days here, and the last test takes the 29th away outside leap years.
    // 1900-02-29 passes the table, but 1900 divides by 100 and not by 400, so it is refused;
    // 2000-02-29 stands. The month is tested before it indexes the table.
    static const int lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > lengths[month - 1])
    {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// Merges into dates without clearing it: entries already there stay unless a line names their id.
void ParseDates(const char *content, std::vector<FormerFriendDates> &dates)
{
    if (content == nullptr)
    {
        return;
    }
    for (const std::string &line : split(content, '\n'))
    {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 2 || fields.size() > 3 || fields[0].empty() ||
            fields[0].find('\r') != std::string::npos)
        {
            continue;
        }
        const std::string &left = fields[1];
        const std::string back = fields.size() == 3 ? fields[2] : std::string();
        // The day of leaving may be empty, but a third field must be a date, so a line ending in a
        // bare second tab is dropped. A carriage return left at the end of a line makes its last
        // field no date, and that line is dropped too.
        if ((!left.empty() && !IsDate(left)) || (fields.size() == 3 && !IsDate(back)))
        {
            continue;
        }
        FormerFriendDates *known = find(dates, fields[0]);
        if (known == nullptr)
        {
            dates.push_back(FormerFriendDates{fields[0], left, back});
        }
        else
        {
            known->left = left;
            known->back = back;
        }
    }
}

std::string FormatDates(const std::vector<FormerFriendDates> &dates)
{
    std::string content;
    for (const FormerFriendDates &entry : dates)
    {
        // An id that would break its line is no id the service gives; it is left out rather
        // than written as a damaged line.
        if (entry.id.empty() || !plainField(entry.id))
        {
            continue;
        }
        // Testing the content instead of an index keeps a skipped first entry from leaving an
        // empty line at the top.
        if (!content.empty())
        {
            content.push_back('\n');
        }
        content += entry.id;
        content.push_back('\t');
        // A day that is no date is written as empty. Its tab stays, since ParseDates needs at
        // least two fields to keep the person.
        content += IsDate(entry.left) ? entry.left : std::string();
        if (IsDate(entry.back))
        {
            content.push_back('\t');
            content += entry.back;
        }
    }
    return content;
}

bool NoteChanges(std::vector<FormerFriendDates> &dates, const std::vector<std::string> &left,
                 const std::vector<std::string> &back, const std::string &today)
{
    // Departures are noted before returns, so an id in both lists ends with both days set to
    // today.
    bool changed = false;
    for (const std::string &id : left)
    {
        FormerFriendDates *entry = find(dates, id);
        if (entry == nullptr)
        {
            dates.push_back(FormerFriendDates{id, today, std::string()});
            changed = true;
        }
        else if (entry->left != today || !entry->back.empty())
        {
            // A second pass on the same day finds left equal to today and no return, and reports
            // no change. Someone who came back and left again today still has a return to forget,
            // which is why back is tested as well.
            entry->left = today;
            entry->back.clear();
            changed = true;
        }
    }
    for (const std::string &id : back)
    {
        FormerFriendDates *entry = find(dates, id);
        if (entry == nullptr)
        {
            // Gone before dates were kept: when is not known.
            dates.push_back(FormerFriendDates{id, std::string(), today});
            changed = true;
        }
        else if (entry->back.empty())
        {
            // A return already noted keeps its first day until a new departure clears it.
            entry->back = today;
            changed = true;
        }
    }
    return changed;
}

std::string Today()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char day[48];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01. The zero padding
    // gives the ten characters IsDate asks for.
    snprintf(day, sizeof(day), "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return day;
}

void LoadDates(std::vector<FormerFriendDates> &dates)
{
    CCData data;
    // A missing or empty file leaves dates as they were. The buffer is read as C text, up to its
    // first zero byte.
    if (CCFileManager::GetCachedFile(DatesFile, data, false) <= 0 || data.buffer == nullptr)
    {
        return;
    }
    ParseDates(data.buffer, dates);
}

bool SaveDates(const std::vector<FormerFriendDates> &dates)
{
    const std::string content = FormatDates(dates);
    return CCFileManager::SaveCachedFile(DatesFile, content.data(), static_cast<int>(content.size()));
}

std::vector<FormerFriendRow> Rows(const CCList<FriendData *> &former,
                                  const std::vector<FormerFriendDates> &dates)
{
    // The latest line of each person, the latest recorded first.
    std::vector<FormerFriendRow> rows;
    // Walking from the end makes the latest entry of an id the one that counts. With A, B and a
    // later A recorded, the later A comes first, then B, and the older A is skipped as seen, so
    // its older name is not used.
    for (int i = former.length - 1; i >= 0; --i)
    {
        const FriendData *entry = former.items[i];
        const std::string id = entry->id.get();
        const bool seen =
            std::any_of(rows.begin(), rows.end(), [&](const FormerFriendRow &row) { return row.id == id; });
        if (id.empty() || seen)
        {
            continue;
        }
        FormerFriendRow row{id, entry->name.get(), std::string(), std::string()};
        const FormerFriendDates *known = find(dates, id);
        if (known != nullptr)
        {
            row.left = known->left;
            row.back = known->back;
        }
        rows.push_back(row);
    }
    // Dates as yyyy-mm-dd order as text.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FormerFriendRow &a, const FormerFriendRow &b)
                     {
                         // People with a day of leaving come before those without, then later days
                         // before earlier ones. Equal or missing days compare as equal, and the
                         // stable sort leaves them in the latest-recorded-first order built above.
                         // The day of return plays no part.
                         if (a.left.empty() != b.left.empty())
                         {
                             return !a.left.empty();
                         }
                         return a.left > b.left;
                     });
    return rows;
}

// Cuts the day at fixed columns, so it needs text that passed IsDate, which RowLabel checks before
// each call. Without host services, or when they give no text, the yyyy-mm-dd form is returned.
static std::string shortDate(const std::string &day)
{
    const int year = atoi(day.substr(0, 4).c_str());
    const int month = atoi(day.substr(5, 2).c_str());
    const int date = atoi(day.substr(8, 2).c_str());
    CCText text;
    if (CCHostServices::Installed())
    {
        CCHostServices::Get().formatShortDate(year, month, date, text);
    }
    return text.isEmpty() ? day : std::string(text.get());
}

std::string RowLabel(const FormerFriendRow &row)
{
    // The return is tested first: someone who came back may have a day of leaving too, and would
    // otherwise read as still gone.
    if (IsDate(row.back))
    {
        return "came back " + shortDate(row.back);
    }
    if (IsDate(row.left))
    {
        return "left " + shortDate(row.left);
    }
    return std::string();
}
} // namespace FormerFriends

// ---------------------------------------------------------------------------------------------
// The section

FormerFriendsSection::FormerFriendsSection(SceneFriends *scene) : scene(scene) {}

void FormerFriendsSection::load(const CCList<FriendData *> &former)
{
    // LoadDates adds to what is there, so entries from an earlier load have to go first.
    dates.clear();
    FormerFriends::LoadDates(dates);
    rebuild(former);
}

void FormerFriendsSection::friendsRefreshed(const CCList<FriendData *> &stillFriends,
                                            const CCList<FriendData *> &friends,
                                            const CCList<FriendData *> &former, int firstNew)
{
    std::vector<std::string> left;
    // A negative firstNew counts the whole former list as new; one equal to its length gives no
    // departures.
    for (int i = firstNew < 0 ? 0 : firstNew; i < former.length; ++i)
    {
        left.emplace_back(former.items[i]->id.get());
    }
    // Back: in the list now, not in the one before, and once gone.
    const auto contains = [](const CCList<FriendData *> &list, const CCText &id)
    {
        for (const FriendData *entry : list)
        {
            if (entry->id == id.get())
            {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> back;
    for (const FriendData *person : friends)
    {
        // Someone in neither stillFriends nor former is a new friend and gets no dates. Someone in
        // stillFriends was there before, so an old entry in former doesn't make them a return
        // again.
        if (!contains(stillFriends, person->id) && contains(former, person->id))
        {
            back.emplace_back(person->id.get());
        }
    }
    if (FormerFriends::NoteChanges(dates, left, back, FormerFriends::Today()))
    {
        FormerFriends::SaveDates(dates);
    }
    rebuild(former);
}

CCTile3DButton *FormerFriendsSection::textTile(const char *text)
{
    CCTile3DButton *tile = new CCTile3DButton(scene);
    // Words beside a picture: nothing to press.
    tile->collideableType &= ~static_cast<unsigned>(COLLISION_ACTIVE);
    tile->enabled = false;
    tile->setupTile(1.0f, 1.0f, text);
    tile->drawOrder = 201;
    // The background has no opacity, so show and hide fade the text alone.
    tile->setTileColour(CCColour(1.0f, 1.0f, 1.0f, 0.0f), false);
    tile->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, shown ? 1.0f : 0.0f), false);
    return tile;
}

TileProfile *FormerFriendsSection::pictureTile(const FormerFriendRow &row)
{
    TileProfile *tile = new TileProfile(scene, 1.0f, row.id.c_str());
    ProfileModel *person = tile->profile;
    person->setName(row.name.c_str());
    person->setFormerFriend();
    // Someone back in the list is a friend again; their row still shows them as cached.
    person->formerFriend = row.back.empty();
    person->requestProfilePhoto(1);
    tile->releaseCallbacks.add(new CCWeakCallback<SceneFriends>(scene, [tile](SceneFriends &friends)
                                                                { friends.openProfile(tile->profile); }));
    scene->tiles.add(tile);
    // Brings a picture made while the section is hidden into the state hide gave the others; show
    // then fades them all in together.
    if (!shown)
    {
        tile->rotationFadeOut(nullptr);
    }
    return tile;
}

void FormerFriendsSection::rebuild(const CCList<FriendData *> &former)
{
    rows = FormerFriends::Rows(former, dates);
    // With no rows no banner is made, and layout gives the section no height.
    if (rows.empty())
    {
        return;
    }
    if (banner == nullptr)
    {
        banner = new CCTile3DButton(scene);
        banner->setupTile(1.0f, 1.0f, "Former Friends");
        banner->drawOrder = 201;
        banner->setTileTexture("Resources/button.png", Resource_Packaged, false, true);
        banner->setTileColour(CCColour(0.5f, 0.75f, 1.0f, shown ? 0.666f : 0.0f), false);
        banner->textModel->setColour(CCColour(1.0f, 1.0f, 1.0f, shown ? 1.0f : 0.0f), false);
        scene->tiles.add(banner);
    }

    // The tiles follow the rows; a person keeps their tiles when their row moves. Nobody leaves
    // this list while the scene lasts, so rows only come and change their dates.
    CCList<TileProfile *> pictures;
    CCList<CCTile3DButton *> names, labels;
    for (const FormerFriendRow &row : rows)
    {
        // The three tile lists share one index, so the place found among the pictures also finds
        // the name and the label. With tiles for A and B and rows C, A, B, C gets new tiles while
        // A and B are taken from 0 and 1 into places 1 and 2.
        int found = -1;
        for (int i = 0; i < pictureTiles.length && found == -1; ++i)
        {
            found = pictureTiles.items[i]->profile->userID == row.id.c_str() ? i : -1;
        }
        const std::string label = FormerFriends::RowLabel(row);
        if (found == -1)
        {
            pictures.add(pictureTile(row));
            names.add(textTile(row.name.c_str()));
            labels.add(textTile(label.c_str()));
            continue;
        }
        // The row may have gained or lost a return since the tile was made.
        pictureTiles.items[found]->profile->formerFriend = row.back.empty();
        pictures.add(pictureTiles.items[found]);
        names.add(nameTiles.items[found]);
        CCTile3DButton *labelTile = labelTiles.items[found];
        if (!(CCText(labelTile->textModel->getText()) == label.c_str()))
        {
            labelTile->setText(label.c_str(), labelTile->textModel->getHeight());
        }
        labels.add(labelTile);
    }
    // The old lists are emptied after the last row has been matched, because each found index
    // refers to them.
    pictureTiles.clear();
    nameTiles.clear();
    labelTiles.clear();
    pictures.moveTo(pictureTiles);
    names.moveTo(nameTiles);
    labels.moveTo(labelTiles);
}

// Resizes only on a change: the list is laid out again each time a few friends arrive.
static void sizeTile(CCTile3DButton *tile, float width, float height)
{
    if (tile->collisionSize.width != width || tile->collisionSize.height != height)
    {
        tile->setupTile(width, height);
    }
}

// Text from just inside the tile's left edge.
static void leftAligned(CCTile3DButton *tile, float textHeight)
{
    tile->setTextHeight(textHeight);
    tile->textModel->setCentred(false);
    tile->textModel->translate(1.0f, 0.0f, 0.0f);
}

float FormerFriendsSection::layout(float top, float width, float tileSize, float bannerHeight)
{
    // Set before the early return, so an empty section has equal top and bottom edges.
    sectionTop = sectionBottom = top;
    if (banner == nullptr || rows.empty())
    {
        return top;
    }
    const float half = width * 0.5f;
    sizeTile(banner, width, bannerHeight);
    banner->setTextHeight(bannerHeight);
    banner->setPosition(0.0f, top - bannerHeight * 0.5f, 0.0f);

    // A row: the picture at the left, the name over the date beside it.
    const float textWidth = width - tileSize - 2.0f;
    // Positions are centres. With width 100 and tileSize 20, the picture spans -50 to -30; the
    // text is 78 wide around 11, so it runs from -28 to the right edge at 50, with the gap of 2
    // between them.
    const float textX = -half + tileSize + 2.0f + textWidth * 0.5f;
    float rowY = top - bannerHeight - tileSize * 0.5f;
    for (int i = 0; i < pictureTiles.length; ++i, rowY -= tileSize)
    {
        TileProfile *picture = pictureTiles.items[i];
        sizeTile(picture, tileSize, tileSize);
        picture->setPosition(-half + tileSize * 0.5f, rowY, 0.0f);

        CCTile3DButton *name = nameTiles.items[i];
        sizeTile(name, textWidth, tileSize * 0.4f);
        leftAligned(name, tileSize * 0.3f);
        // For tileSize 20 the name is 8 high around rowY + 3 and the label 6 high around rowY - 4,
        // so the two meet at rowY - 1 without overlapping.
        name->setPosition(textX, rowY + tileSize * 0.15f, 0.0f);

        CCTile3DButton *label = labelTiles.items[i];
        sizeTile(label, textWidth, tileSize * 0.3f);
        leftAligned(label, tileSize * 0.22f);
        label->setPosition(textX, rowY - tileSize * 0.2f, 0.0f);
    }
    // With top 0, a banner of 10 and two rows of 20, the bottom is -50.
    sectionBottom = top - bannerHeight - tileSize * static_cast<float>(pictureTiles.length);
    return sectionBottom;
}

void FormerFriendsSection::show()
{
    // Kept for tiles that a later rebuild creates; the loops below reach just those that exist
    // now.
    shown = true;
    if (banner != nullptr)
    {
        // The same opacity rebuild gives a banner created while shown, so both ways look alike.
        banner->setTileColourAlpha(0.666f, true);
        banner->textModel->setColourAlpha(1.0f, true);
    }
    for (TileProfile *tile : pictureTiles)
    {
        tile->rotationFadeIn();
    }
    for (CCList<CCTile3DButton *> *texts : {&nameTiles, &labelTiles})
    {
        for (CCTile3DButton *tile : *texts)
        {
            tile->textModel->setColourAlpha(1.0f, true);
        }
    }
}

void FormerFriendsSection::hide()
{
    // The tiles are faded, not removed, so rebuild and layout can go on working with them while
    // hidden.
    shown = false;
    if (banner != nullptr)
    {
        banner->setTileColourAlpha(0.0f, true);
        banner->textModel->setColourAlpha(0.0f, true);
    }
    for (TileProfile *tile : pictureTiles)
    {
        tile->rotationFadeOut(nullptr);
    }
    for (CCList<CCTile3DButton *> *texts : {&nameTiles, &labelTiles})
    {
        for (CCTile3DButton *tile : *texts)
        {
            tile->textModel->setColourAlpha(0.0f, true);
        }
    }
}
