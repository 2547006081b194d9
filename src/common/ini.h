// Settings files with the Windows profile semantics: sections and keys found ignoring letter
// case, integers read with their default when missing or not a number, writes that keep the
// rest of the file, a missing file read as empty. Every read looks at the file, so a change
// by another writer is seen at once; the parsed content is shared through a cache of parsed
// files (IniFileCache), parsed again only when the file changed. IniFile: one object per file,
// one thread at a time. IniFileCache: any thread (it locks); it owns the parsed contents.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zindo::common {

// Integer text as the settings reader accepts it: optional blanks and sign, decimal digits
// or hex after "$" or "0x"; anything else (or a value outside 32 bits) is not a number.
std::optional<int32_t> ParseIniInteger(const QString& text);

class IniContent;  // a parsed file; never changed once shared

// What the file system says of a file; a change of any part means the file changed.
struct IniFileStamp {
    bool exists = false;
    qint64 size_bytes = -1;
    qint64 modified_ms = 0;
    qint64 statusChanged_ms = 0;
    qint64 born_ms = 0;
    bool operator==(const IniFileStamp&) const = default;
};

// The parsed settings files of the process, by path. A file is parsed again only when its
// stamp changed; one whose times are too close to the moment it was read for the file
// system to tell a later change apart (a write in the same tick of the file clock, or in the
// same second where the file system keeps whole seconds) has its bytes compared again on
// every look until it is old enough.
// Holds at most maxFiles files, the least recently used going first.
class IniFileCache {
public:
    explicit IniFileCache(int maxFiles = 8) : maxFiles_(maxFiles) {}
    IniFileCache(const IniFileCache&) = delete;
    IniFileCache& operator=(const IniFileCache&) = delete;

    // The cache that the settings readers of the process share (every screen window, the
    // setup dialog, the sound and decoder settings each make short-lived IniFile objects).
    static IniFileCache& Shared();

    // The content of the file as it is now (path already resolved); empty for a missing file,
    // null for one that cannot be read.
    std::shared_ptr<const IniContent> Get(const QString& path);
    // What was just written to path: kept without parsing it again.
    void Put(const QString& path, const QByteArray& written, std::shared_ptr<const IniContent> content);
    // How many times a file was parsed (for tests and figures).
    uint64_t ParseCount() const;

private:
    struct Entry {
        IniFileStamp stamp;
        std::shared_ptr<const IniContent> content;
        size_t bytesHash = 0;
        bool racy = false;  // the stamp alone cannot vouch for the content
        uint64_t lastUse = 0;
    };
    void store(const QString& path, Entry entry);

    const int maxFiles_;
    mutable std::mutex mutex_;
    std::map<QString, Entry> entries_;
    uint64_t useTick_ = 0;
    uint64_t parses_ = 0;
};

class IniFile {
public:
    explicit IniFile(QString path, IniFileCache& cache = IniFileCache::Shared());
    ~IniFile();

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
    // Several keys of one section in one write of the file, as the same WriteString calls in
    // that order would leave it.
    bool WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values);
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);

private:
    const IniContent& load() const;  // the file as it is now
    template <typename Change>
    bool edit(Change&& change);

    QString path_;
    IniFileCache* cache_;
    mutable std::shared_ptr<const IniContent> content_;
};

}  // namespace zindo::common
