// Any bytes as a font page's ".data" glyph table, then as text measured with that table.
#include "FuzzSupport.h"
#include "Rendering/CCTextureFontPage.h"

#include <math.h>

namespace
{
class FontPage : public CCTextureFontPage
{
public:
    FontPage() : CCTextureFontPage("fuzz") {}
    void bindTexturePage() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    quietOutput();
    const std::string text = textOf(bytes, size);
    FontPage page;
    page.parseLetters(text.c_str());

    const int length = CCTextureFontPage::ClampTextLength(text.data(), static_cast<int>(text.size()));
    FUZZ_CHECK(length >= 0 && length < CCTextureFontPage::MaxTextLength && length <= static_cast<int>(text.size()));
    int lines = 1;
    for (int i = 0; i < length; ++i)
    {
        lines += text[i] == '\n' ? 1 : 0;
    }
    FUZZ_CHECK(lines <= CCTextureFontPage::MaxLines);

    page.getWidth(text.data(), length, 10.0f);
    page.getHeight(text.data(), length, 10.0f);
    // Measuring handles any length of text, drawn or not.
    page.getHeight(text.data(), static_cast<int>(text.size()), 1.0f);
    for (int c = 0; c < 256; ++c)
    {
        page.getCharacterWidth(static_cast<unsigned char>(c), 2.0f);
    }
    return 0;
}
