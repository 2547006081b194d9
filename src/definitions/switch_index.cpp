#include "definitions/switch_index.h"

#include <climits>

namespace zindo::definitions {

namespace {
inline bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
constexpr int kMaxIntDigits = 10;  // INT_MAX has ten digits
}  // namespace

void SwitchIndex::Add(uint32_t record, const QString& switchAll) {
    const qsizetype n = switchAll.size();
    for (qsizetype c = 0; c < n; ++c) {
        if (switchAll[c] != u',') continue;
        // Every key that ends at this comma: a canonical decimal number (no leading zero
        // unless it is "0") made of the last 1..10 digits before the comma, preceded by any
        // character, which is the key's letter.
        int64_t value = 0;
        int64_t scale = 1;
        for (int len = 1; len <= kMaxIntDigits; ++len) {
            const qsizetype first = c - len;
            if (first < 1 || !isAsciiDigit(switchAll[first])) break;
            value += scale * (switchAll[first].unicode() - u'0');
            scale *= 10;
            if (value > INT_MAX) break;
            if (len > 1 && switchAll[first] == u'0') continue;
            std::vector<uint32_t>& list = map_[pack(switchAll[first - 1], static_cast<uint32_t>(value))];
            if (list.empty() || list.back() != record) list.push_back(record);
        }
    }
}

std::span<const uint32_t> SwitchIndex::Find(QChar letter, int number) const {
    if (number < 0) return {};
    const auto it = map_.find(pack(letter, static_cast<uint32_t>(number)));
    if (it == map_.end()) return {};
    return it->second;
}

}  // namespace zindo::definitions
