// The merge of a page into a list, as the photo and album handlers do it: the input's first line
// names the entry the page follows, the rest is the reply. Whatever the reply, what is left of
// the page once the entries of earlier pages are taken out must end up in the list in its own
// order from where the merge starts.
#ifndef PAGEFUZZING_H
#define PAGEFUZZING_H

#include "FuzzSupport.h"
#include "GraphReplies.h"

struct PageInput
{
    CCText lastID;
    std::string body;
};

inline PageInput splitPageInput(const uint8_t *bytes, size_t size)
{
    const std::string text = textOf(bytes, size);
    const size_t newline = text.find('\n');
    PageInput input;
    if (newline == std::string::npos)
    {
        input.body = text;
        return input;
    }
    input.lastID = text.substr(0, newline).c_str();
    input.body = text.substr(newline + 1);
    return input;
}

// A list the page is merged into: the page's own entries, every third one left out and the rest
// in reverse order, so that some entries are found at their place and others are not.
template <typename T> void listFromPage(const CCList<T *> &page, CCList<T *> &list)
{
    for (int i = page.length - 1; i >= 0; --i)
    {
        if (i % 3 != 1)
        {
            list.add(new T(*page.items[i]));
        }
    }
}

// The page is the handler's own copy: entries that came with earlier pages are taken out of it.
template <typename T> void mergeAndCheck(CCList<T *> &page, const CCText &lastID)
{
    CCList<T *> list;
    listFromPage(page, list);
    const int start = GraphReplies::StartPosition(list, lastID);
    FUZZ_CHECK(start >= 0 && start <= list.length);
    const int taken = page.length;
    const int dropped = GraphReplies::DropEarlierEntries(list, page, start);
    FUZZ_CHECK(dropped >= 0 && page.length == taken - dropped);
    for (const T *entry : page)
    {
        for (int i = 0; i < start; ++i)
        {
            FUZZ_CHECK(!(list.items[i]->id == entry->id.get()));
        }
    }
    const int before = list.length;
    int inserted = 0;
    GraphReplies::MergePage(list, page, start,
                            [&](int index, int position)
                            {
                                FUZZ_CHECK(position >= 0 && position <= list.length);
                                list.add(new T(*page.items[index]), position);
                                inserted++;
                            });
    FUZZ_CHECK(list.length == before + inserted);
    for (int i = 0; i < page.length; ++i)
    {
        FUZZ_CHECK(list.items[start + i]->id == page.items[i]->id.get());
    }

    // The same page again changes nothing.
    GraphReplies::MergePage(list, page, start, [&](int, int) { FUZZ_CHECK(false); });
    CCDeleteList(list);
}

#endif
