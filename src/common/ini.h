// Settings files with the Windows profile semantics: sections and keys found ignoring letter
// case, integers read with their default when missing or not a number, writes that keep the
// rest of the file, a missing file read as empty. One object per file; one thread at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace zindo::common {

// Integer text as the settings reader accepts it: optional blanks and sign, decimal digits
// or hex after "$" or "0x"; anything else (or a value outside 32 bits) is not a number.
std::optional<int32_t> ParseIniInteger(const QString& text);

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;  // key names in file order
    QStringList ReadSections() const;

    // Writes return false when the file cannot be written; the file keeps its old content then.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int32_t value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);

private:
    struct Line {
        QString raw;       // the line as it stands in the file
        QString section;   // set on section header lines
        QString key;       // set on key lines
        QString value;     // value of key lines, trimmed and unquoted
        bool isSection = false;
        bool isKey = false;
    };

    void load() const;          // re-reads the file when it changed on disk
    bool save() const;
    // Index of the header line of a section (or -1) and the end of its block.
    qsizetype findSection(const QString& section, qsizetype* blockEnd) const;
    qsizetype findKey(const QString& section, const QString& key) const;
    static Line parseLine(const QString& raw);

    QString path_;
    mutable QList<Line> lines_;
    mutable bool utf8Bom_ = false;
    mutable QDateTime loadedMtime_;
    mutable qint64 loadedSize_ = -1;
    mutable bool loadedExists_ = false;
    mutable bool loadedOnce_ = false;
};

}  // namespace zindo::common
