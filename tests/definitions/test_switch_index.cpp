// The switch-name index must find exactly the records a plain substring search finds.
#include <gtest/gtest.h>

#include <random>

#include "definitions/switch_index.h"

using namespace zindo;
using namespace zindo::definitions;

namespace {

std::vector<uint32_t> plainSearch(const std::vector<QString>& texts, QChar letter, int number) {
    const QString key = SwitchIndex::Key(letter, number);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < texts.size(); ++i)
        if (texts[i].contains(key)) out.push_back(i);
    return out;
}

std::vector<uint32_t> indexed(const SwitchIndex& index, QChar letter, int number) {
    const auto found = index.Find(letter, number);
    return {found.begin(), found.end()};
}

}  // namespace

TEST(SwitchNameIndex, SubstringQuirksAreKept) {
    const std::vector<QString> texts = {
        "D1,W5,",       // 0: plain names
        "LW5,",         // 1: "W5," occurs inside "LW5,"
        "D05,",         // 2: a leading zero: no "D5," in it, only "05," (letter "0", switch 5)
        "D12,",         // 3: "12," and "2," keys occur too
        "W15,W5,W5,",   // 4: a record is listed once
        "D2147483647,D2147483648,",  // 5: the largest int, and one past it
        "X3,",          // 6: letters without a table are still names
        ",7,",          // 7: a comma as the letter
    };
    SwitchIndex index;
    for (uint32_t i = 0; i < texts.size(); ++i) index.Add(i, texts[i]);

    const std::tuple<char, int, std::vector<uint32_t>> cases[] = {
        {'W', 5, {0, 1, 4}}, {'D', 1, {0}},  {'D', 5, {}},        {'0', 5, {2}}, {'1', 2, {3}},
        {'D', 12, {3}},      {'W', 15, {4}}, {'D', 2147483647, {5}}, {'X', 3, {6}}, {',', 7, {7}},
        {'D', 0, {}},        {'L', 5, {}},
    };
    for (const auto& [letter, number, want] : cases) {
        SCOPED_TRACE(QString(QChar(letter)).toStdString() + std::to_string(number));
        EXPECT_EQ(indexed(index, QChar(letter), number), want);
        EXPECT_EQ(plainSearch(texts, QChar(letter), number), want);
    }
}

TEST(SwitchNameIndex, AgreesWithPlainSearchOnRandomTexts) {
    std::mt19937 rng(20261212);
    const QString alphabet = QStringLiteral("DWLSX0123456789,-=");
    std::vector<QString> texts;
    for (int r = 0; r < 400; ++r) {
        QString t;
        const int len = int(rng() % 24);
        for (int i = 0; i < len; ++i) t += alphabet[int(rng() % alphabet.size())];
        if (rng() % 2) t += u',';
        texts.push_back(t);
    }
    SwitchIndex index;
    for (uint32_t i = 0; i < texts.size(); ++i) index.Add(i, texts[i]);
    for (QChar letter : alphabet)
        for (int number = 0; number < 1200; number += (number < 120 ? 1 : 37))
            ASSERT_EQ(indexed(index, letter, number), plainSearch(texts, letter, number))
                << QString(letter).toStdString() << number;
}
