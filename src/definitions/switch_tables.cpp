/*
 * Keeps one fixed table per switch letter; Store and Value both check the letter and the number
 * before indexing, so bad input never touches the arrays.
 */
#include "definitions/switch_tables.h"

namespace zindo::definitions {

// For example 'W' gives table 6, while lower-case 'w' gives -1.
int SwitchTables::LetterIndex(QChar letter) {
    switch (letter.unicode()) {
        case u'D': return 0;
        case u'E': return 1;
        case u'G': return 2;
        case u'L': return 3;
        case u'M': return 4;
        case u'S': return 5;
        case u'W': return 6;
        default: return -1;
    }
}

bool SwitchTables::Store(QChar letter, int number, uint8_t value) {
    const int t = LetterIndex(letter);
    if (t < 0 || !ValidNumber(number)) return false;
    // Both indexes were range-checked above, so they fit the arrays.
    tables_[static_cast<size_t>(t)][static_cast<size_t>(number)] = value;
    return true;
}

std::optional<uint8_t> SwitchTables::Value(QChar letter, int number) const {
    const int t = LetterIndex(letter);
    if (t < 0 || !ValidNumber(number)) return std::nullopt;
    return tables_[static_cast<size_t>(t)][static_cast<size_t>(number)];
}

}  // namespace zindo::definitions
