/*
 * Joins a description's alphanumeric runs, capitalises each run's first letter and drops
 * everything else.
 */
#include "tests/support/RowName.h"

#include <cctype>

std::string testNameOf(const char *description)
{
    std::string name;
    bool wordStarts = true;
    for (const char *c = description; *c; ++c) {
        // The unsigned cast keeps isalnum and toupper defined for negative chars.
        const unsigned char letter = static_cast<unsigned char>(*c);
        if (!std::isalnum(letter)) {
            wordStarts = true;
            continue;
        }
        name += wordStarts ? char(std::toupper(letter)) : char(letter);
        wordStarts = false;
    }
    return name;
}
