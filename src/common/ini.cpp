/*
 * Parses settings files into lists of lines that keep every raw line, answers reads from them, and
 * writes a change by copying the shared parse, editing the copy and saving the whole file.
 * IniContent holds the lines plus an index from case-folded section name to the first header of
 * that name. IniFileCache maps each path to a file stamp, a hash of the bytes and the parsed
 * content, and decides whether to reuse it, reuse it after a byte comparison, or parse again.
 * IniFile resolves its path on every call and goes through the cache, so each read sees the file
 * as it is now. After a successful commit, edit() hands its copy back to the cache with Put.
 */
#include "common/ini.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <vector>

#include "common/paths.h"
#include "common/textfile.h"

namespace zindo::common {

std::optional<int32_t> ParseIniInteger(const QString& text) {
    QString t = text;
    qsizetype i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        neg = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the sign or prefix, as in "-" or "$", is not a number.
    if (i >= t.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * base + d;
        // Checked after each digit, so v stays within 33 bits and the int64 never overflows; the
        // limit is the unsigned 32-bit range for both bases.
        if (v > 0xFFFFFFFFLL) return std::nullopt;
    }
    if (base == 10) {
        if (neg) v = -v;
        // A decimal value must fit int32 after its sign: "2147483648" is rejected, while
        // "-2147483648" reads INT32_MIN.
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    // Hex literals cover the full 32 bits and wrap, as "$FFFFFFFF" reads -1.
    int32_t r = static_cast<int32_t>(static_cast<uint32_t>(v));
    // The sign applies after the wrap, so "-$10" reads -16.
    return neg ? -r : r;
}

// ---------------------------------------------------------------------------------------
// The parsed file

namespace {

// Other covers blank lines, comments and lines without a usable "="; they are kept for writing but
// never found.
enum class LineKind : uint8_t { Other, Section, Key };

// One line as it stands in the file, with where its name (section or key) and value lie.
struct IniLine {
    // The line as read, so writing the file gives back every line that was not edited.
    QString raw;
    int32_t nameStart = 0, nameLen = 0;
    int32_t valueStart = 0, valueLen = 0;  // trimmed and unquoted
    LineKind kind = LineKind::Other;

    // A view into raw, valid only while this line and its raw text live.
    QStringView name() const { return QStringView(raw).mid(nameStart, nameLen); }
    QString value() const { return raw.mid(valueStart, valueLen); }
};

bool Blank(QChar c) { return c.isSpace(); }

// The bounds of raw[from, to) without blanks at either end.
std::pair<qsizetype, qsizetype> Trimmed(const QString& raw, qsizetype from, qsizetype to) {
    while (from < to && Blank(raw[from])) ++from;
    while (to > from && Blank(raw[to - 1])) --to;
    return {from, to};
}

// A header runs from "[" to the first "]", or to the line end when there is none; anything after
// the "]" is ignored.
IniLine ParseLine(QString raw) {
    IniLine l;
    l.raw = std::move(raw);
    const QString& r = l.raw;
    const auto [b, e] = Trimmed(r, 0, r.size());
    if (b == e) return l;
    if (r[b] == u'[') {
        qsizetype close = r.indexOf(u']', b + 1);
        if (close < 0 || close > e) close = e;
        const auto [nb, ne] = Trimmed(r, b + 1, close);
        l.kind = LineKind::Section;
        l.nameStart = static_cast<int32_t>(nb);
        l.nameLen = static_cast<int32_t>(ne - nb);
        return l;
    }
    // A line whose first non-blank character is ";" is a comment.
    if (r[b] == u';') return l;
    const qsizetype eq = r.indexOf(u'=', b);
    // No "=", or "=" as the first character (an empty key), leaves the line as Other.
    if (eq < 0 || eq >= e || eq == b) return l;
    const auto [kb, ke] = Trimmed(r, b, eq);
    auto [vb, ve] = Trimmed(r, eq + 1, e);
    // The value loses one pair of quotes only when the same quote character starts and ends it:
    // 'abc' reads abc, but a value opened with one kind of quote and closed with the other stays
    // whole.
    if (ve - vb >= 2 && (r[vb] == u'"' || r[vb] == u'\'') && r[ve - 1] == r[vb]) {
        ++vb;
        --ve;
    }
    l.kind = LineKind::Key;
    l.nameStart = static_cast<int32_t>(kb);
    l.nameLen = static_cast<int32_t>(ke - kb);
    l.valueStart = static_cast<int32_t>(vb);
    l.valueLen = static_cast<int32_t>(ve - vb);
    return l;
}

// The index key; case folding matches the case-insensitive comparison that SameName uses for keys.
QString Folded(QStringView name) { return name.toString().toCaseFolded(); }

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

// Copied whole before each edit, so a content already shared through the cache is never changed;
// index_ must follow every change to lines, which Insert, Remove and Reindex keep in step.
class IniContent {
public:
    std::vector<IniLine> lines;
    bool utf8Bom = false;

    static std::shared_ptr<IniContent> Parse(const QByteArray& bytes) {
        auto c = std::make_shared<IniContent>();
        TextEncoding enc = TextEncoding::Windows1252;
        const QString text = DecodeTextBytes(bytes, &enc);
        // Any encoding other than Windows-1252 is written back as UTF-8 with a byte order mark.
        c->utf8Bom = enc != TextEncoding::Windows1252;
        QStringList raws = SplitTextLines(text);
        c->lines.reserve(static_cast<size_t>(raws.size()));
        for (QString& raw : raws) c->lines.push_back(ParseLine(std::move(raw)));
        c->Reindex();
        return c;
    }

    QByteArray Bytes() const {
        QString text;
        qsizetype total = 0;
        // Every line, the last one included, gets CRLF, so a file without a final line break gains
        // one on its first write.
        for (const IniLine& l : lines) total += l.raw.size() + 2;
        text.reserve(total);
        for (const IniLine& l : lines) {
            text += l.raw;
            text += QStringLiteral("\r\n");
        }
        return utf8Bom ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : EncodeWindows1252(text);
    }

    // The header line of the first section of that name (or -1) and the end of its block.
    qsizetype FindSection(const QString& section, qsizetype* blockEnd) const {
        // Only the first section of a name is found; later blocks with the same name are never
        // read. The block ends at the next header of any name, or at the end of the file.
        const auto it = index_.constFind(Folded(section));
        if (it == index_.cend()) return -1;
        const qsizetype s = it.value();
        if (blockEnd) {
            size_t j = static_cast<size_t>(s) + 1;
            while (j < lines.size() && lines[j].kind != LineKind::Section) ++j;
            *blockEnd = static_cast<qsizetype>(j);
        }
        return s;
    }

    // Returns the first matching key line inside the first block of that section.
    qsizetype FindKey(const QString& section, const QString& key) const {
        qsizetype end = 0;
        const qsizetype s = FindSection(section, &end);
        if (s < 0) return -1;
        for (qsizetype i = s + 1; i < end; ++i) {
            const IniLine& l = lines[static_cast<size_t>(i)];
            if (l.kind == LineKind::Key && SameName(l.name(), key)) return i;
        }
        return -1;
    }

    void Replace(qsizetype at, IniLine line) { lines[static_cast<size_t>(at)] = std::move(line); }

    // Moves every indexed header at or after the insertion point down one line; for example, with
    // index {a:0, b:3}, inserting at 3 leaves b at 4. A new header is indexed only when no earlier
    // header has its name.
    void Insert(qsizetype at, IniLine line) {
        const bool header = line.kind == LineKind::Section;
        lines.insert(lines.begin() + at, std::move(line));
        for (auto it = index_.begin(); it != index_.end(); ++it)
            if (it.value() >= at) ++it.value();
        if (header) {
            const QString folded = Folded(lines[static_cast<size_t>(at)].name());
            const auto it = index_.find(folded);
            if (it == index_.end() || it.value() > at) index_.insert(folded, at);
        }
    }

    void Append(IniLine line) { Insert(static_cast<qsizetype>(lines.size()), std::move(line)); }

    void Remove(qsizetype from, qsizetype to) {
        lines.erase(lines.begin() + from, lines.begin() + to);
        Reindex();  // a later section of the same name may come first now
    }

    void Reindex() {
        index_.clear();
        index_.reserve(static_cast<qsizetype>(lines.size() / 4 + 1));
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == LineKind::Section) {
                const QString folded = Folded(lines[i].name());
                // The first header of a name wins, which matches what FindSection promises.
                if (!index_.contains(folded)) index_.insert(folded, static_cast<qsizetype>(i));
            }
    }

private:
    QHash<QString, qsizetype> index_;  // case-folded section name -> its first header line
};

// ---------------------------------------------------------------------------------------
// The cache

namespace {

// A file time closer than this to the moment the file was read may hide a later change with
// the same times: a second write in the same tick of the kernel's file clock (a few ms), or,
// on a file system that keeps whole seconds (2 s on FAT), in the same second.
constexpr qint64 kRacyWindow_ms = 50;
constexpr qint64 kRacyWindowWholeSeconds_ms = 2500;

// A missing path or a folder gives the default stamp, so every missing file has the same stamp; an
// invalid time counts as 0.
IniFileStamp StampOf(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return {};
    auto ms = [](const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() : 0; };
    return IniFileStamp{true, fi.size(), ms(fi.lastModified()), ms(fi.metadataChangeTime()), ms(fi.birthTime())};
}

// A modified time on a whole second points to a file system that keeps whole seconds, so it gets
// the wider window. A file modified at .000 and read 2 s later is still racy, while one modified
// at .123 and read 60 ms later is not. The later of the modified and status-change times is used.
bool RacyAt(const IniFileStamp& stamp, qint64 read_ms) {
    const qint64 window_ms = stamp.modified_ms % 1000 == 0 ? kRacyWindowWholeSeconds_ms : kRacyWindow_ms;
    return stamp.exists && std::max(stamp.modified_ms, stamp.statusChanged_ms) + window_ms > read_ms;
}

// Only compared with the stored hash for the same path, to tell whether a re-read brought the same
// bytes.
size_t HashOf(const QByteArray& bytes) { return qHashBits(bytes.constData(), static_cast<size_t>(bytes.size())); }

std::optional<QByteArray> ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

}  // namespace

// A function-local static, built on first use; C++ makes that first construction thread-safe.
IniFileCache& IniFileCache::Shared() {
    static IniFileCache cache;
    return cache;
}

uint64_t IniFileCache::ParseCount() const {
    std::lock_guard lock(mutex_);
    return parses_;
}

std::shared_ptr<const IniContent> IniFileCache::Get(const QString& path) {
    // Times first, then the bytes: a write between the two makes the stamp look older than
    // the content, which only costs a parse more on the next look.
    const IniFileStamp stamp = StampOf(path);
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    // The fast path needs a matching stamp that was not racy when taken; a racy entry goes on to
    // read and hash the bytes.
    if (it != entries_.end() && it->second.stamp == stamp && !it->second.racy) {
        it->second.lastUse = ++useTick_;
        return it->second.content;
    }
    // One shared empty content stands for every missing file, which lets the hash check below
    // refuse to reuse a missing-file entry for real bytes.
    static const auto empty = std::make_shared<const IniContent>();
    if (!stamp.exists) {
        store(path, Entry{stamp, empty});
        return empty;
    }
    const std::optional<QByteArray> bytes = ReadAll(path);
    if (!bytes) return nullptr;  // unreadable now: nothing is remembered
    const size_t hash = HashOf(*bytes);
    std::shared_ptr<const IniContent> content;
    if (it != entries_.end() && it->second.bytesHash == hash && it->second.content != empty)
        content = it->second.content;  // the same bytes: only the times moved
    else {
        content = IniContent::Parse(*bytes);
        ++parses_;
    }
    // Stored again with the new stamp and a fresh racy flag, so once the times are old enough the
    // next look takes the fast path.
    store(path, Entry{stamp, content, hash, RacyAt(stamp, now_ms)});
    return content;
}

void IniFileCache::Put(const QString& path, const QByteArray& written, std::shared_ptr<const IniContent> content) {
    const IniFileStamp stamp = StampOf(path);
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard lock(mutex_);
    // Just written, so its times are recent: the bytes are compared on the next looks.
    store(path, Entry{stamp, std::move(content), HashOf(written), RacyAt(stamp, now_ms)});
}

// Eviction scans for the smallest lastUse, which is linear in the number of entries. The entry
// just stored has the newest tick, so it is never the one evicted, even when maxFiles is below 1.
void IniFileCache::store(const QString& path, Entry entry) {
    entry.lastUse = ++useTick_;
    entries_[path] = std::move(entry);
    while (static_cast<int>(entries_.size()) > std::max(1, maxFiles_)) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        entries_.erase(oldest);
    }
}

// ---------------------------------------------------------------------------------------
// A file

IniFile::IniFile(QString path, IniFileCache& cache) : path_(std::move(path)), cache_(&cache) {}

IniFile::~IniFile() = default;

// Every call asks the cache. content_ keeps the result alive so the returned reference stays valid
// until the next load or edit, and an unreadable file reads as empty.
const IniContent& IniFile::load() const {
    static const IniContent empty;
    content_ = cache_->Get(ResolvePath(path_));
    return content_ ? *content_ : empty;
}

// Works on a copy so readers holding the shared content never see a half-made change. A change
// callback that returns false skips the write, and edit reports that as success.
template <typename Change>
bool IniFile::edit(Change&& change) {
    const QString path = ResolvePath(path_);
    content_ = cache_->Get(path);
    if (!content_) return false;  // a file that cannot be read is not written over
    auto next = std::make_shared<IniContent>(*content_);
    if (!change(*next)) return true;  // nothing to change
    const QByteArray bytes = next->Bytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // What we wrote is known: the next read takes it without parsing the file again.
    content_ = next;
    cache_->Put(path, bytes, std::move(next));
    return true;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const IniContent& c = load();
    const qsizetype i = c.FindKey(section, key);
    // The value comes back trimmed and unquoted, as ParseLine found it.
    return i < 0 ? def : c.lines[static_cast<size_t>(i)].value();
}

int32_t IniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
    const QString s = ReadString(section, key, QString());
    // A present but empty value also gives def, as does text that ParseIniInteger rejects, such as
    // "12a".
    if (s.isEmpty()) return def;
    return ParseIniInteger(s).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any nonzero integer is true, "$10" included; text that is not a number gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const QString s = ReadString(section, key, QString());
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return ok ? v : def;
}

bool IniFile::SectionExists(const QString& section) const { return load().FindSection(section, nullptr) >= 0; }

bool IniFile::ValueExists(const QString& section, const QString& key) const { return load().FindKey(section, key) >= 0; }

QStringList IniFile::ReadSection(const QString& section) const {
    const IniContent& c = load();
    QStringList keys;
    qsizetype end = 0;
    const qsizetype s = c.FindSection(section, &end);
    if (s < 0) return keys;
    // Key names in file order, duplicates included; comments and blank lines are left out.
    for (qsizetype i = s + 1; i < end; ++i)
        if (c.lines[static_cast<size_t>(i)].kind == LineKind::Key) keys.append(c.lines[static_cast<size_t>(i)].name().toString());
    return keys;
}

QStringList IniFile::ReadSections() const {
    const IniContent& c = load();
    QStringList out;
    for (const IniLine& l : c.lines)
        if (l.kind == LineKind::Section) out.append(l.name().toString());
    return out;
}

namespace {

// Sets one key in a content as WriteString does.
void SetKey(IniContent& c, const QString& section, const QString& key, const QString& value) {
    // The new line is parsed from "key=value", so a key or value with blanks or quotes around it
    // reads back trimmed and unquoted.
    IniLine line = ParseLine(key + u'=' + value);
    const qsizetype k = c.FindKey(section, key);
    if (k >= 0) {
        c.Replace(k, std::move(line));
        return;
    }
    qsizetype end = 0;
    const qsizetype s = c.FindSection(section, &end);
    if (s >= 0) {
        // After the block's last key line, before blank lines that separate sections.
        qsizetype at = end;
        while (at > s + 1 && c.lines[static_cast<size_t>(at - 1)].raw.trimmed().isEmpty()) --at;
        c.Insert(at, std::move(line));
        return;
    }
    // A new section gets one blank line before it, unless the file is empty or already ends in a
    // blank line.
    if (!c.lines.empty() && !c.lines.back().raw.trimmed().isEmpty()) c.Append(ParseLine(QString()));
    c.Append(ParseLine(u'[' + section + u']'));
    c.Append(std::move(line));
}

}  // namespace

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    return WriteStrings(section, {{key, value}});
}

bool IniFile::WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values) {
    return edit([&](IniContent& c) {
        for (const auto& [key, value] : values) SetKey(c, section, key, value);
        // An empty list changes nothing: nothing is written and the call returns true.
        return !values.isEmpty();
    });
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::DeleteKey(const QString& section, const QString& key) {
    return edit([&](IniContent& c) {
        const qsizetype k = c.FindKey(section, key);
        // Only the first matching key of the first block goes; a missing key or section writes
        // nothing and returns true.
        if (k < 0) return false;
        c.Remove(k, k + 1);
        return true;
    });
}

bool IniFile::EraseSection(const QString& section) {
    return edit([&](IniContent& c) {
        qsizetype end = 0;
        const qsizetype s = c.FindSection(section, &end);
        if (s < 0) return false;
        // Removes the header and its block up to the next header. A later block of the same name
        // then becomes the one found, since Remove rebuilds the index.
        c.Remove(s, end);
        return true;
    });
}

}  // namespace zindo::common
