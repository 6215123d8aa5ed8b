/*
 * Answers ranking and filing requests through one process-wide collator when it is set, and
 * otherwise from the bytes of the text alone.
 */
#include "CCHostServices.h"

#include <string.h>

#include <algorithm>
#include <numeric>

static CCTextCollator *textCollator = nullptr;

void CCTextCollator::SetCollator(CCTextCollator *collator)
{
    textCollator = collator;
}

CCTextCollator *CCTextCollator::GetCollator()
{
    return textCollator;
}

void CCTextCollator::Rank(const std::vector<const char *> &texts, std::vector<int> &ranks)
{
    if (textCollator != nullptr)
    {
        textCollator->rank(texts, ranks);
        return;
    }
    // A null text is ranked as an empty one.
    const auto text = [&texts](size_t i) { return texts[i] != nullptr ? texts[i] : ""; };
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return strcmp(text(a), text(b)) < 0; });
    ranks.assign(texts.size(), 0);
    // Equal neighbours share a rank and the next distinct text takes its own position, so ranks
    // can skip: "a", "b", "b", "c" get 0, 1, 1, 3.
    for (size_t k = 1; k < order.size(); ++k)
    {
        ranks[order[k]] = strcmp(text(order[k - 1]), text(order[k])) == 0 ? ranks[order[k - 1]] : static_cast<int>(k);
    }
}

char CCTextCollator::InitialLetter(const char *text)
{
    if (textCollator != nullptr)
    {
        return textCollator->initialLetter(text);
    }
    const char first = text != nullptr ? text[0] : 0;
    if (first >= 'a' && first <= 'z')
    {
        return static_cast<char>(first - 'a' + 'A');
    }
    return first >= 'A' && first <= 'Z' ? first : 0;
}
