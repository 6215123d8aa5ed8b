#include "CCDeviceTextCollator.h"

#include <QString>

#include <string.h>

#include <algorithm>
#include <numeric>

QLocale CCDeviceTextCollator::OrderLocale(const QLocale &system)
{
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
    {
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return system;
}

CCDeviceTextCollator::CCDeviceTextCollator() : CCDeviceTextCollator(OrderLocale(QLocale::system()))
{
}

CCDeviceTextCollator::CCDeviceTextCollator(const QLocale &locale) : collator(locale)
{
}

void CCDeviceTextCollator::rank(const std::vector<const char *> &texts, std::vector<int> &ranks)
{
    // A key per text, compared cheaply: the collator analyses each text once rather than at
    // every comparison of a sort.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const char *text : texts)
    {
        keys.push_back(collator.sortKey(QString::fromUtf8(text != nullptr ? text : "")));
    }
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    ranks.assign(texts.size(), 0);
    for (size_t k = 1; k < order.size(); ++k)
    {
        const bool same = keys[order[k - 1]].compare(keys[order[k]]) == 0;
        ranks[order[k]] = same ? ranks[order[k - 1]] : static_cast<int>(k);
    }
}

char CCDeviceTextCollator::BaseLetter(char32_t character)
{
    // Decomposition leads to the base of most letters (Á, Å, É, Ü, Ñ, Ç, Ǆ, Ａ, Ⓐ); a few letters of
    // their own have no decomposition and are filed under the letter they are written with.
    static const struct
    {
        char32_t letter;
        char base;
    } undecomposed[] = {
        {U'Ø', 'O'}, {U'ø', 'O'}, {U'Ł', 'L'}, {U'ł', 'L'}, {U'Đ', 'D'}, {U'đ', 'D'}, {U'Ð', 'D'}, {U'ð', 'D'},
        {U'Æ', 'A'}, {U'æ', 'A'}, {U'Œ', 'O'}, {U'œ', 'O'}, {U'ß', 'S'}, {U'ẞ', 'S'}, {U'Þ', 'T'}, {U'þ', 'T'},
        {U'Ħ', 'H'}, {U'ħ', 'H'}, {U'Ŧ', 'T'}, {U'ŧ', 'T'}, {U'ı', 'I'}, {U'Ŋ', 'N'}, {U'ŋ', 'N'}, {U'ĸ', 'K'},
        {U'Ƒ', 'F'}, {U'ƒ', 'F'}, {U'Ɨ', 'I'}, {U'ɨ', 'I'}, {U'Ɓ', 'B'}, {U'ɓ', 'B'}, {U'Ƶ', 'Z'}, {U'ƶ', 'Z'},
    };
    for (int depth = 0; depth < 8; ++depth)
    {
        if (character >= U'A' && character <= U'Z')
        {
            return static_cast<char>(character);
        }
        if (character >= U'a' && character <= U'z')
        {
            return static_cast<char>(character - U'a' + U'A');
        }
        for (const auto &entry : undecomposed)
        {
            if (entry.letter == character)
            {
                return entry.base;
            }
        }
        const QString decomposed = QChar::decomposition(character);
        if (decomposed.isEmpty())
        {
            return 0;
        }
        character = decomposed.toUcs4().value(0);
    }
    return 0;
}

char CCDeviceTextCollator::initialLetter(const char *text)
{
    if (text == nullptr || text[0] == 0)
    {
        return 0;
    }
    // The first character takes at most four bytes.
    const QList<uint> characters = QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, 4))).toUcs4();
    return characters.isEmpty() ? 0 : BaseLetter(characters.first());
}
