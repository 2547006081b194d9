#include "common/ini.h"

#include <QFileInfo>
#include <QSaveFile>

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
        if (v > 0xFFFFFFFFLL) return std::nullopt;
    }
    if (base == 10) {
        if (neg) v = -v;
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    // Hex literals cover the full 32 bits and wrap, as "$FFFFFFFF" reads -1.
    int32_t r = static_cast<int32_t>(static_cast<uint32_t>(v));
    return neg ? -r : r;
}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

IniFile::Line IniFile::parseLine(const QString& raw) {
    Line l;
    l.raw = raw;
    const QString t = raw.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        l.isSection = true;
        l.section = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return l;
    }
    if (t.startsWith(u';')) return l;
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return l;
    l.isKey = true;
    l.key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
    l.value = v;
    return l;
}

void IniFile::load() const {
    const QFileInfo fi(ResolvePath(path_));
    const bool exists = fi.exists() && fi.isFile();
    if (loadedOnce_ && exists == loadedExists_ && (!exists || (fi.lastModified() == loadedMtime_ && fi.size() == loadedSize_)))
        return;
    loadedOnce_ = true;
    loadedExists_ = exists;
    loadedMtime_ = exists ? fi.lastModified() : QDateTime();
    loadedSize_ = exists ? fi.size() : -1;
    lines_.clear();
    utf8Bom_ = false;
    if (!exists) return;
    TextEncoding enc = TextEncoding::Windows1252;
    const auto text = ReadTextFile(fi.filePath(), &enc);
    if (!text) return;
    utf8Bom_ = enc != TextEncoding::Windows1252;
    for (const QString& raw : SplitTextLines(*text)) lines_.append(parseLine(raw));
}

bool IniFile::save() const {
    QString text;
    for (const Line& l : lines_) {
        text += l.raw;
        text += QStringLiteral("\r\n");
    }
    QByteArray bytes = utf8Bom_ ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : EncodeWindows1252(text);
    QSaveFile f(ResolvePath(path_));
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    // Remember what we wrote so the next read does not parse it again.
    const QFileInfo fi(ResolvePath(path_));
    loadedExists_ = true;
    loadedMtime_ = fi.lastModified();
    loadedSize_ = fi.size();
    return true;
}

qsizetype IniFile::findSection(const QString& section, qsizetype* blockEnd) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (lines_[i].isSection && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0) {
            qsizetype j = i + 1;
            while (j < lines_.size() && !lines_[j].isSection) ++j;
            if (blockEnd) *blockEnd = j;
            return i;
        }
    }
    return -1;
}

qsizetype IniFile::findKey(const QString& section, const QString& key) const {
    qsizetype end = 0;
    const qsizetype s = findSection(section, &end);
    if (s < 0) return -1;
    for (qsizetype i = s + 1; i < end; ++i)
        if (lines_[i].isKey && lines_[i].key.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    load();
    const qsizetype i = findKey(section, key);
    return i < 0 ? def : lines_[i].value;
}

int32_t IniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
    const QString s = ReadString(section, key, QString());
    if (s.isEmpty()) return def;
    return ParseIniInteger(s).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const QString s = ReadString(section, key, QString());
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return ok ? v : def;
}

bool IniFile::SectionExists(const QString& section) const {
    load();
    return findSection(section, nullptr) >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    load();
    return findKey(section, key) >= 0;
}

QStringList IniFile::ReadSection(const QString& section) const {
    load();
    QStringList keys;
    qsizetype end = 0;
    const qsizetype s = findSection(section, &end);
    if (s < 0) return keys;
    for (qsizetype i = s + 1; i < end; ++i)
        if (lines_[i].isKey) keys.append(lines_[i].key);
    return keys;
}

QStringList IniFile::ReadSections() const {
    load();
    QStringList out;
    for (const Line& l : lines_)
        if (l.isSection) out.append(l.section);
    return out;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    load();
    const QString raw = key + u'=' + value;
    const qsizetype k = findKey(section, key);
    if (k >= 0) {
        lines_[k] = parseLine(raw);
        return save();
    }
    qsizetype end = 0;
    const qsizetype s = findSection(section, &end);
    if (s >= 0) {
        // After the block's last key line, before blank lines that separate sections.
        qsizetype at = end;
        while (at > s + 1 && lines_[at - 1].raw.trimmed().isEmpty()) --at;
        lines_.insert(at, parseLine(raw));
        return save();
    }
    if (!lines_.isEmpty() && !lines_.back().raw.trimmed().isEmpty()) lines_.append(parseLine(QString()));
    lines_.append(parseLine(u'[' + section + u']'));
    lines_.append(parseLine(raw));
    return save();
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::DeleteKey(const QString& section, const QString& key) {
    load();
    const qsizetype k = findKey(section, key);
    if (k < 0) return true;
    lines_.removeAt(k);
    return save();
}

bool IniFile::EraseSection(const QString& section) {
    load();
    qsizetype end = 0;
    const qsizetype s = findSection(section, &end);
    if (s < 0) return true;
    lines_.remove(s, end - s);
    return save();
}

}  // namespace zindo::common
