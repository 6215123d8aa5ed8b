// The host's collation: QCollator of the system's locale, and Unicode decomposition for the
// letter a name is filed under.
#ifndef CCDEVICETEXTCOLLATOR_H
#define CCDEVICETEXTCOLLATOR_H

#include "Engine/Source/CCHostServices.h"

#include <QCollator>
#include <QLocale>

class CCDeviceTextCollator : public CCTextCollator
{
public:
    CCDeviceTextCollator();
    // A locale of its own instead of the system's.
    explicit CCDeviceTextCollator(const QLocale &locale);

    void rank(const std::vector<const char *> &texts, std::vector<int> &ranks) override;
    char initialLetter(const char *text) override;

    // The locale whose order is used: the system's, or, where the system names no language
    // (the C or POSIX locale), the common order of Unicode's collation (as in English), so
    // that "Émile" still sorts among the E's rather than after "Z".
    static QLocale OrderLocale(const QLocale &system);

    // The base letter of one character: itself for 'A' to 'Z' and 'a' to 'z' (as capitals),
    // else the base letter of its decomposition, else of a letter that does not decompose
    // (Ø, Ł, Đ, Æ, ß ...); 0 for none.
    static char BaseLetter(char32_t character);

private:
    QCollator collator;
};

#endif
