// Any bytes as a page of an album list: parsed, merged into a list and its paging markers taken,
// as the album-page handler does.
#include "PageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const PageInput input = splitPageInput(bytes, size);
    CCList<AlbumEntry *> page;
    CCText next;
    if (!GraphReplies::ParseAlbumPage(input.body.c_str(), page, next))
    {
        FUZZ_CHECK(page.length == 0 && next.isEmpty());
        return 0;
    }
    mergeAndCheck(page, input.lastID);
    const std::string previous = GraphReplies::PreviousMarker(next.get());
    const std::string following = GraphReplies::NextAlbumMarker(next.get());
    (void)(previous == following);
    CCDeleteList(page);
    return 0;
}
