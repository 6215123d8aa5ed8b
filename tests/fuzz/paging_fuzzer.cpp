// Any bytes as a paging address: every marker is a piece of the address it was taken from.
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
    return 0;
}
