// How names are put in order and filed under a letter as people expect: by the system locale's
// collation, and under the A to Z letter their first character is based on. The host installs
// an implementation at start-up; without one, text is ordered by its bytes and only ASCII
// letters have a letter.
#ifndef CCTEXTCOLLATOR_H
#define CCTEXTCOLLATOR_H

#include <vector>

class CCTextCollator
{
public:
    virtual ~CCTextCollator() = default;

    // The position of each UTF-8 text among all of them in the locale's order: ranks[i] for
    // texts[i], from 0, the same for texts the locale holds equal. One call orders the lot, so
    // that each text is analysed once however many there are.
    virtual void rank(const std::vector<const char *> &texts, std::vector<int> &ranks) = 0;
    // The capital letter 'A' to 'Z' that the first character of a UTF-8 text is based on, with
    // accents and case folded ("Ångström" 'A', "Øberg" 'O', "łukasz" 'L'); 0 when it is based on
    // none (another script, a digit, a symbol, an empty text).
    virtual char initialLetter(const char *text) = 0;

    static void SetCollator(CCTextCollator *collator);
    static CCTextCollator *GetCollator();

    // Through the collator in use, or without one by bytes and ASCII letters.
    static void Rank(const std::vector<const char *> &texts, std::vector<int> &ranks);
    static char InitialLetter(const char *text);
};

#endif
