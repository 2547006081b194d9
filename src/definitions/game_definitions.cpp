/*
 * Loads a game's definition files from its table folder. The lines after each file's header are
 * split as comma text into screen, playlist and trigger records, short lines are dropped, and only
 * active triggers are kept. getFilterSt then turns each trigger's conditions into switch checks
 * and rebuilds the switch index that RecordsNaming reads.
 */
#include "definitions/game_definitions.h"

#include <QDir>
#include <QStringList>
#include <climits>

#include "common/clock.h"
#include "common/commatext.h"
#include "common/line_log.h"
#include "common/paths.h"
#include "common/textfile.h"

namespace zindo::definitions {

namespace {

constexpr int64_t kOneDayMs = 24LL * 60 * 60 * 1000;

// The lines of a definition file after its header; empty when the file cannot be read.
QStringList recordLines(const QString& path) {
    // An unreadable file and an empty one both give no records.
    const std::optional<QString> text = common::ReadTextFile(common::ResolvePath(path));
    if (!text) return {};
    QStringList lines = common::SplitTextLines(*text);
    if (!lines.isEmpty()) lines.removeFirst();
    return lines;
}

}  // namespace

// Rejects a leading slash, a drive-letter form such as "C:" and any ".." part. For example
// "a/../b" fails and "music/intro" passes; an empty text passes.
bool StaysInsideFolder(const QString& relative) {
    const QString p = common::NormalizeSeparators(relative);
    if (p.startsWith(u'/') || (p.size() >= 2 && p[1] == u':')) return false;
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == u"..") return false;
    return true;
}

// Accepts only leading spaces, one sign and decimal digits. For example " -12" gives -12, while
// "12 ", a lone sign or any other character gives nullopt.
std::optional<int> ParseDecimalInt(const QString& text) {
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n && text[p] == u' ') ++p;
    bool negative = false;
    if (p < n && (text[p] == u'+' || text[p] == u'-')) {
        negative = text[p] == u'-';
        ++p;
    }
    if (p >= n) return std::nullopt;
    int64_t value = 0;
    for (; p < n; ++p) {
        const char16_t c = text[p].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        // The bound is INT_MAX+1 so that -2147483648 still parses; a longer digit run stops here
        // before int64 could overflow.
        if (value > int64_t(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<TZndScreen> ParseScreenLine(const QString& line) {
    const QStringList f = common::SplitCommaText(line);
    if (f.size() < TZndScreen::kMinFields) return std::nullopt;
    TZndScreen s;
    // Unparsable numbers take these fallbacks. A line without fields 6 or 7 leaves TZndScreen's
    // own values for them.
    s.Number = IntOrDefault(f[0], 5);
    s.Des = f[1];
    s.playlist = f[2];
    s.playfile = f[3];
    s.isTrans = IntOrDefault(f[4], 0);
    s.active = f[5];
    if (f.size() > 6) s.VolumeMax = IntOrDefault(f[6], 100);
    if (f.size() > 7) s.customLocation = f[7];
    return s;
}

std::optional<TZndPlayList> ParsePlayListLine(const QString& line) {
    const QStringList f = common::SplitCommaText(line);
    if (f.size() < TZndPlayList::kMinFields) return std::nullopt;
    TZndPlayList p;
    p.ScreenN = IntOrDefault(f[0], 5);
    p.pFolder = f[1];
    p.Des = f[2];
    p.Sort = IntOrDefault(f[3], 0);
    p.Rest = IntOrDefault(f[4], 30);
    p.Volume = IntOrDefault(f[5], 100);
    p.priority = IntOrDefault(f[6], 0);
    return p;
}

std::optional<TZndEvent> ParseEventLine(const QString& line, int64_t now_ms) {
    const QStringList f = common::SplitCommaText(line);
    if (f.size() < TZndEvent::kMinFields) return std::nullopt;
    TZndEvent e;
    e.Id = IntOrDefault(f[0], 5);
    // A trigger is active only when the field parses exactly as 1, so "yes" or "1 " makes it
    // inactive and loadSettings drops it.
    e.active = ParseDecimalInt(f[1]) == 1;
    e.Des = f[2];
    e.Trigger = f[3];
    e.ScreenN = IntOrDefault(f[4], 5);
    e.playlist = f[5];
    e.playfile = f[6];
    // An empty volume field gives -1, unlike an unparsable one, which gives 100.
    e.Volume = f[7].isEmpty() ? -1 : IntOrDefault(f[7], 100);
    e.priority = IntOrDefault(f[8], 0);
    e.Length = IntOrDefault(f[9], 0);
    e.Counter = IntOrDefault(f[10], 0);
    e.Rest = IntOrDefault(f[11], 0);
    e.PlayType = PlayTypeCode(f[12]);
    if (f.size() > 13) e.useDefs = IntOrDefault(f[13], 0);
    // A positional sound keeps its "x,y,z" position where the description would be.
    if (e.PlayType == paPlaySSF) e.Des = f[10];
    // Dated 86,400,000 ms before the given time, so a fresh record reads as last played a day ago.
    e.LastPlayed_ms = now_ms - kOneDayMs;
    return e;
}

TZndInterface::TZndInterface(const QString& tableroot) : TZndInterface(tableroot, common::SystemClock()) {}

TZndInterface::TZndInterface(const QString& tableroot, const common::Clock& clock) : clock_(clock) {
    common::LogLine(QStringLiteral("ZND Interface Started ") + tableroot);
    EXEPath = common::ExePath();
    TableRootDir = tableroot;
    QDir().mkpath(common::ResolvePath(tableroot));  // a failure leaves the files absent
    loadSettings();
    common::LogLine(QStringLiteral("ZND Interface Started Finished") + tableroot);
}

TZndInterface::~TZndInterface() {
    // A destructor must not throw: a log that cannot be written loses this one line.
    try {
        common::LogLine(QStringLiteral("ZND Interface Destroy ") + TableRootDir);
    } catch (const common::EInOutError&) {
    }
}

QString TZndInterface::gameFile(const char* name) const {
    // Joined with a backslash: root "Games\X" and "screens.znd" give "Games\X\screens.znd".
    return TableRootDir + u'\\' + QString::fromLatin1(name);
}

void TZndInterface::loadSettings() {
    const QString screensPath = gameFile("screens.znd");
    if (!common::FileExistsCI(screensPath)) {
        active = false;
        return;
    }
    active = true;

    tScreens.clear();
    for (const QString& line : recordLines(screensPath))
        if (std::optional<TZndScreen> s = ParseScreenLine(line)) tScreens.push_back(std::move(*s));

    PlayLists.clear();
    const QString playlistsPath = gameFile("playlists.znd");
    if (common::FileExistsCI(playlistsPath)) {
        for (const QString& line : recordLines(playlistsPath)) {
            std::optional<TZndPlayList> p = ParsePlayListLine(line);
            if (!p) continue;
            // The folder is created only when it stays inside the table folder; the record is kept
            // either way.
            if (StaysInsideFolder(p->pFolder)) QDir().mkpath(common::ResolvePath(TableRootDir + u'\\' + p->pFolder));
            PlayLists.push_back(std::move(*p));
        }
    }

    tEvents.clear();
    const QString triggersPath = gameFile("triggers.znd");
    if (common::FileExistsCI(triggersPath)) {
        const int64_t now_ms = clock_.monotonicMs();
        for (const QString& line : recordLines(triggersPath)) {
            std::optional<TZndEvent> e = ParseEventLine(line, now_ms);
            // Each trigger lives on the heap, so pointers handed out to it stay valid while
            // tEvents grows.
            if (e && e->active) tEvents.push_back(std::make_unique<TZndEvent>(std::move(*e)));
        }
    }

    getFilterSt();
}

// Returns each distinct switch name once, each followed by a comma, or "EMPTY" when there are no
// triggers.
QString TZndInterface::getFilterSt() {
    QString result;
    for (const std::unique_ptr<TZndEvent>& rec : tEvents) {
        TZndEvent& e = *rec;
        // Prepared afresh on every run, so asking for the text again never disturbs matching.
        e.eType.fill(QChar());
        e.eSwitch.fill(0);
        e.eValue.fill(0);
        e.eNumChecks = 0;
        e.eSwitchALL.clear();

        const QStringList conditions = common::SplitCommaText(e.Trigger);
        // Trigger "S12=0,W3" gives the checks (S,12,0) and (W,3,1), eSwitchALL "S12,W3," and adds
        // "S12,W3," to the result.
        for (qsizetype i = 0; i < conditions.size(); ++i) {
            QString s = conditions[i];
            QString valueText = QStringLiteral("1");
            const qsizetype eq = s.indexOf(u'=');
            if (eq >= 0) {
                valueText = s.mid(eq + 1);
                s.truncate(eq);
            }
            // Conditions past kMaxChecks get no check but are still named in the result.
            if (i < TZndEvent::kMaxChecks) {
                e.eValue[i] = IntOrDefault(valueText, 1);
                e.eType[i] = s.isEmpty() ? QChar() : s[0];
                e.eSwitch[i] = IntOrDefault(s.mid(1, 5), 1);
                e.eSwitchALL += s + u',';
                e.eNumChecks += 1;
            }
            const QString name = s + u',';
            if (!result.contains(name)) result += name;
        }
    }
    rebuildIndex();
    if (tEvents.empty()) return QStringLiteral("EMPTY");
    return result;
}

// Indexes each trigger that has at least one check by its position in tEvents, so the index must
// be rebuilt whenever tEvents changes.
void TZndInterface::rebuildIndex() {
    switchIndex_.Clear();
    for (size_t i = 0; i < tEvents.size(); ++i)
        if (tEvents[i]->eNumChecks > 0) switchIndex_.Add(static_cast<uint32_t>(i), tEvents[i]->eSwitchALL);
}

std::vector<TZndEvent*> TZndInterface::RecordsNaming(QChar letter, int number) const {
    std::vector<TZndEvent*> out;
    // Non-negative switch numbers are looked up in the index. A negative one falls back to
    // scanning every trigger's eSwitchALL for the key text.
    if (number >= 0) {
        for (uint32_t i : switchIndex_.Find(letter, number)) out.push_back(tEvents[i].get());
        return out;
    }
    const QString key = SwitchIndex::Key(letter, number);
    for (const std::unique_ptr<TZndEvent>& e : tEvents)
        if (e->eNumChecks > 0 && e->eSwitchALL.contains(key)) out.push_back(e.get());
    return out;
}

// Screen 2 with active "1" gives { "S2": "1", "mt": "1" }.
QString TZndInterface::getScreensInfo() const {
    QString text = QStringLiteral("{ ");
    for (const TZndScreen& s : tScreens)
        text += QStringLiteral("\"S") + QString::number(s.Number) + QStringLiteral("\": \"") + s.active + QStringLiteral("\",");
    text += QStringLiteral(" \"mt\": \"1\" }");
    return text;
}

}  // namespace zindo::definitions
