// An index from switch key (letter + decimal number + ",") to the trigger records whose
// condition text contains that key. It reproduces a plain substring search exactly: every
// substring of a condition text that has the form <any character><decimal digits>"," is
// indexed, so "LW5," is found for W5 just as a substring search finds it. Built once per load;
// read-only afterwards. One thread at a time.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace zindo::definitions {

class SwitchIndex {
public:
    // Adds the record with this position in file order; positions must be added ascending.
    void Add(uint32_t record, const QString& switchAll);
    void Clear() { map_.clear(); }

    // Records whose text contains letter + number + ",", ascending. number must be >= 0
    // (a negative number's key has a "-" the index does not cover: search the texts instead).
    std::span<const uint32_t> Find(QChar letter, int number) const;

    // The key text a switch change is looked up by, e.g. "W5,".
    static QString Key(QChar letter, int number) { return QString(letter) + QString::number(number) + u','; }

private:
    static uint64_t pack(QChar letter, uint32_t number) { return (uint64_t(letter.unicode()) << 32) | number; }
    std::unordered_map<uint64_t, std::vector<uint32_t>> map_;
};

}  // namespace zindo::definitions
