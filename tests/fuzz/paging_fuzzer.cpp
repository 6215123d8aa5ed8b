// Any bytes as a paging address: every marker is a piece of the address it was taken from, and a
// chain that has taken the page knows it again.
#include "FuzzSupport.h"
#include "GraphReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const std::string text = textOf(bytes, size);
    const std::string address(text.c_str());
    for (const std::string &marker : {GraphReplies::PreviousMarker(text.c_str()), GraphReplies::NextPhotoMarker(text.c_str()),
                                      GraphReplies::NextAlbumMarker(text.c_str())})
    {
        FUZZ_CHECK(address.find(marker) != std::string::npos);
        FUZZ_CHECK(marker.find('&') == std::string::npos);
    }
    // A page's own address and its own marker always lead back to it.
    GraphReplies::PageTrail trail;
    GraphReplies::AddToTrail(trail, text.c_str());
    FUZZ_CHECK(GraphReplies::LeadsBack(trail, text.c_str(), "\x01"));
    FUZZ_CHECK(GraphReplies::LeadsBack(trail, "", GraphReplies::PreviousMarker(text.c_str())));
    return 0;
}
