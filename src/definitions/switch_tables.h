// SwitchTables: the last reported value of every table switch, seven letters by 2025 numbers.
// The driver context holds the one instance for the whole run of the driver; it is never reset
// (a new game starts with the values the previous one left). Driver window thread only.
#pragma once

#include <QChar>
#include <array>
#include <cstdint>
#include <optional>

namespace zindo::definitions {

class SwitchTables {
public:
    static constexpr int kLetters = 7;
    static constexpr int kSwitches = 2025;  // numbers 0..2024

    // Table slot of a switch letter ("D", "E", "G", "L", "M", "S", "W", upper case only);
    // -1 for any other character.
    static int LetterIndex(QChar letter);
    static bool ValidNumber(int number) { return number >= 0 && number < kSwitches; }

    // Stores value (0..255) when the letter has a table and the number is in range; returns
    // whether it stored.
    bool Store(QChar letter, int number, uint8_t value);
    // The stored value; nullopt for a letter without a table or a number out of range.
    std::optional<uint8_t> Value(QChar letter, int number) const;


private:
    std::array<std::array<uint8_t, kSwitches>, kLetters> tables_{};
};

}  // namespace zindo::definitions
