// A game's definition files: the screens, playlists and triggers files of one game folder,
// loaded into records, with every trigger's conditions prepared for matching. Used on one
// thread at a time (the driver's window thread, or the automation server's thread); no locks.
// TZndInterface owns its three record lists; trigger records stay at a fixed address for the
// object's whole life, so other lists may refer to them until it is freed.
#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "definitions/play_action.h"
#include "definitions/switch_index.h"

namespace zindo::common {
class Clock;
}

namespace zindo::definitions {


// Decimal integer as the definition files write it: optional blanks, optional sign, digits,
// nothing after; must fit 32 bits. nullopt otherwise.
std::optional<int> ParseDecimalInt(const QString& text);
inline int IntOrDefault(const QString& text, int fallback) { return ParseDecimalInt(text).value_or(fallback); }

// True when a folder name written relative to a folder stays inside it: no absolute path, no
// drive, no "..". Game names (under the media folder) and playlist folders (under the game's
// folder) must.
bool StaysInsideFolder(const QString& relative);


// One line of the screens file.
struct TZndScreen {
    static constexpr int kMinFields = 6;
    int Number = 5;            // screen slot
    QString Des;               // description
    QString playlist;          // background playlist started at game start
    QString playfile;          // its file (empty: the playlist chooses)
    int isTrans = 0;           // 1: transparent where the key colour shows
    QString active;            // screen mode word; "off" means no window
    int VolumeMax = 100;       // maximum screen volume
    QString customLocation;    // custom position and size text, may be empty
};

// One line of the playlists file.
struct TZndPlayList {
    static constexpr int kMinFields = 7;
    int ScreenN = 5;
    QString pFolder;  // folder under the game folder; also the playlist's name
    QString Des;
    int Sort = 0;     // handed to the screen as Shuffle
    int Rest = 30;    // rest interval in seconds
    int Volume = 100; // default volume
    int priority = 0;
};

// One line of the triggers file plus its prepared conditions and run-time state.
struct TZndEvent {
    static constexpr int kMinFields = 13;  // the 14th column (useDefs) may be missing
    static constexpr int kMaxChecks = 5;

    int Id = 5;
    bool active = false;  // only the integer 1 makes a record active
    QString Des;          // log text; for PlaySSF the sound position "x,y,z"
    QString Trigger;      // condition list
    int ScreenN = 5;
    QString playlist;
    QString playfile;
    int Volume = 100;     // -1 when the column is empty
    int priority = 0;
    int Length = 0;       // play length in seconds
    int Counter = 0;      // play on the first of every Counter firings
    int Rest = 0;         // >= 0 cool-down seconds; < 0 delayed firing
    int PlayType = 0;     // PlayAction code
    int useDefs = 0;      // 1: play with the playlist's own defaults

    // Prepared conditions (filled by TZndInterface::getFilterSt).
    std::array<QChar, kMaxChecks> eType{};
    std::array<int, kMaxChecks> eSwitch{};
    std::array<int, kMaxChecks> eValue{};
    int eNumChecks = 0;
    QString eSwitchALL;  // every prepared condition name followed by ","

    // Run-time state.
    int ResetCounter = 0;
    int64_t LastPlayed_ms = 0;  // monotonic time of the last play (Clock::monotonicMs)
    int FireDelayMS = 0;        // remaining delay of a pending firing; 0 when none
};

// Line parsers: nullopt when the line has too few fields. Bad integers take the defaults.
std::optional<TZndScreen> ParseScreenLine(const QString& line);
std::optional<TZndPlayList> ParsePlayListLine(const QString& line);
// now_ms: the clock's monotonic time; LastPlayed starts one day before it.
std::optional<TZndEvent> ParseEventLine(const QString& line, int64_t now_ms);

class TZndInterface {
public:
    // Create(tableroot): logs, creates the game folder, loads the three files. tableroot is
    // the game folder as the driver writes it (Windows separators accepted, no trailing one).
    explicit TZndInterface(const QString& tableroot);
    TZndInterface(const QString& tableroot, const common::Clock& clock);
    ~TZndInterface();  // logs "ZND Interface Destroy " + TableRootDir

    TZndInterface(const TZndInterface&) = delete;
    TZndInterface& operator=(const TZndInterface&) = delete;

    // (Re)loads the three files; without a screens file only `active` changes (to false).
    void loadSettings();
    // Prepares every record's conditions (adding to what an earlier run prepared) and returns
    // the distinct condition names, each followed by ","; "EMPTY" with no trigger records.
    QString getFilterSt();
    // `{ "S<Number>": "<mode>",... "mt": "1" }` for the automation interface.
    QString getScreensInfo() const;

    // The trigger records whose eSwitchALL contains letter + number + "," exactly as a plain
    // substring search would find them, in file order. Records without prepared conditions
    // are left out (they can never fire).
    std::vector<TZndEvent*> RecordsNaming(QChar letter, int number) const;
    const SwitchIndex& SwitchNameIndex() const { return switchIndex_; }

    QString EXEPath;       // executable folder with trailing separator
    QString TableRootDir;  // the game folder
    std::vector<TZndPlayList> PlayLists;
    std::vector<std::unique_ptr<TZndEvent>> tEvents;  // active records only, file order
    std::vector<TZndScreen> tScreens;
    bool active = false;  // the screens file existed at the last load

private:
    QString gameFile(const char* name) const;
    void rebuildIndex();

    const common::Clock& clock_;
    SwitchIndex switchIndex_;
};

}  // namespace zindo::definitions
