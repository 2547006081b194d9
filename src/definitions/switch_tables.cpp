#include "definitions/switch_tables.h"

namespace zindo::definitions {

std::optional<SwitchReport> ParseTriggerData(const QString& text) {
    if (text.size() < 2) return std::nullopt;
    // The "=" is looked for from the third character up to, not including, the last one.
    qsizetype eq = -1;
    for (qsizetype i = 2; i < text.size() - 1; ++i) {
        if (text[i] == u'=') {
            eq = i;
            break;
        }
    }
    if (eq < 0) return std::nullopt;
    bool ok = false;
    int number = text.mid(2, eq - 2).toInt(&ok);
    if (!ok) number = -1;
    int value = text.mid(eq + 1).toInt(&ok);
    if (!ok) value = -1;
    if (number < 0 || number > 2024) return std::nullopt;
    if (value < 0 || value > 255) value = 0;
    return SwitchReport{text[1], number, static_cast<uint8_t>(value)};
}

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
    tables_[static_cast<size_t>(t)][static_cast<size_t>(number)] = value;
    return true;
}

std::optional<uint8_t> SwitchTables::Value(QChar letter, int number) const {
    const int t = LetterIndex(letter);
    if (t < 0 || !ValidNumber(number)) return std::nullopt;
    return tables_[static_cast<size_t>(t)][static_cast<size_t>(number)];
}

}  // namespace zindo::definitions
