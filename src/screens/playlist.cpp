/*
 * Keeps a playlist's cursor over its file names, orders the names, scans a folder into a new
 * playlist and resolves which existing file a request plays. ScanPlayListFolder builds the
 * TPlayList and either shuffles or sorts it; getNextFile and getPriorFile then walk FileList by
 * CurPlayIndex, which stays one past the file returned last. ResolvePlayFile moves that cursor
 * only when no file name is given; the scan and the resolve both find the on-disk name through
 * common::ResolvePath.
 */
#include "screens/playlist.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace zindo::screens {

namespace {

const QString kPlayableExtensions =
    QStringLiteral("mp4,mp3,avi,mkv,mov,asf,vob,ogg,flv,wav,png,gif,jpg,jpeg,m4v,webm,avif,");

}  // namespace

QString TPlayList::getNextFile() {
    // The smaller of the two, so an index never passes the end of FileList.
    const int count = std::min<int>(MediaCount, static_cast<int>(FileList.size()));
    if (count <= 0) return {};
    // An out-of-range index restarts at 0; e.g. count 3 and index 3 returns file 0 and leaves
    // index 1.
    if (CurPlayIndex >= count || CurPlayIndex < 0) CurPlayIndex = 0;
    const QString result = MediaDir + FileList[CurPlayIndex];
    ++CurPlayIndex;
    return result;
}

QString TPlayList::getPriorFile() {
    const int count = std::min<int>(MediaCount, static_cast<int>(FileList.size()));
    if (count <= 0) return {};
    // One step undoes the post-increment, one steps back: index 2 returns file 0; index 1 goes to
    // -1 and wraps to the last file.
    CurPlayIndex -= 2;
    if (CurPlayIndex < 0 || CurPlayIndex >= count) CurPlayIndex = count - 1;
    const QString result = MediaDir + FileList[CurPlayIndex];
    ++CurPlayIndex;
    return result;
}

void TPlayList::ShuffleList(std::mt19937& generator) {
    const int count = std::min<int>(MediaCount, static_cast<int>(FileList.size()));
    if (count <= 0) return;
    // Each position is swapped with a uniformly chosen one in [0, count); the same generator state
    // gives the same order.
    std::uniform_int_distribution<int> pick(0, count - 1);
    for (int i = 0; i < count; ++i) {
        const int r = pick(generator);
        if (r != i) FileList.swapItemsAt(i, r);
    }
}

TPlayList* PlayListCollection::getPlayList(const QString& name) const {
    // Names are stored lower case, so lowering the query makes the lookup case-insensitive; on
    // duplicates the first wins.
    const QString wanted = name.toLower();
    for (const auto& list : lists_)
        if (list->Name == wanted) return list.get();
    return nullptr;
}

bool IsPlaylistExtension(const QString& fileName) {
    // Only the last dot counts: "a.b.mp4" gives "mp4", "name." gives an empty extension and false.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return false;
    const QString ext = fileName.mid(dot + 1).toLower();
    return !ext.isEmpty() && kPlayableExtensions.contains(ext);
}

void SortFileNames(QStringList& names) {
    const QLocale locale = QLocale::system();
    struct Entry {
        QString name;
        QString folded;
        QCollatorSortKey key;
    };
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        // The C locale has no collation of its own: fold the case and compare code points.
        std::vector<std::pair<QString, QString>> entries;
        entries.reserve(static_cast<size_t>(names.size()));
        // Pairs sort by folded name, then original, so names differing only in case keep
        // code-point order.
        for (const QString& n : names) entries.emplace_back(n.toCaseFolded(), n);
        std::sort(entries.begin(), entries.end());
        for (qsizetype i = 0; i < names.size(); ++i) names[i] = entries[static_cast<size_t>(i)].second;
        return;
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(names.size()));
    // The sort key is made once per name, not once per comparison.
    for (const QString& n : names) entries.push_back(Entry{n, n.toCaseFolded(), collator.sortKey(n)});
    // Collation ties fall back to the folded, then the exact name, so the order is total and
    // repeatable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.key.compare(b.key);
        if (c != 0) return c < 0;
        if (a.folded != b.folded) return a.folded < b.folded;
        return a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i) names[i] = entries[static_cast<size_t>(i)].name;
}

std::unique_ptr<TPlayList> ScanPlayListFolder(const QString& screenMediaDir, const QString& mediaFolder, int Shuffle,
                                              int RestInterval, int plDefaultVol, const QDateTime& now,
                                              std::mt19937& shuffle) {
    namespace fs = std::filesystem;
    // An empty result means the folder was not found.
    const QString folder = common::ResolvePath(screenMediaDir + mediaFolder);
    if (folder.isEmpty()) return nullptr;

    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec) return nullptr;

    bool anyEntry = false;
    QStringList accepted;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;  // an unreadable folder stops the listing; what was read counts
        const std::string raw = it->path().filename().string();
        // Also skips the "." and ".." entries.
        if (raw.empty() || raw[0] == '.') continue;  // hidden
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || typeEc) continue;  // folders, devices, broken links
        const QString name = QFile::decodeName(QByteArray::fromStdString(raw));
        // A name that does not survive the round trip cannot be addressed by a command.
        if (QFile::encodeName(name).toStdString() != raw) continue;
        // Set for any regular file, playable or not, so a folder of only other files gives an
        // empty playlist, not nullptr.
        anyEntry = true;
        if (IsPlaylistExtension(name)) accepted.append(name);
    }
    if (!anyEntry) return nullptr;

    auto list = std::make_unique<TPlayList>();
    // A day back, so the first request passes any rest interval shorter than a day.
    list->LastPlayedTime = now.addDays(-1);
    list->RestInterval = RestInterval;
    list->CurPlayIndex = 0;
    list->Name = mediaFolder.toLower();
    list->MediaDir = common::WithTrailingSlash(folder);
    list->DefVolume = plDefaultVol;
    list->FileList = std::move(accepted);
    list->MediaCount = static_cast<int>(list->FileList.size());
    if (Shuffle != 0)
        list->ShuffleList(shuffle);
    else
        SortFileNames(list->FileList);
    return list;
}

QString ResolvePlayFile(const QString& screenMediaDir, TPlayList& playList, const QString& PlayListName,
                        const QString& PlayFileName) {
    // With a file name the playlist's cursor stays where it is.
    const QString wanted = PlayFileName.isEmpty() ? playList.getNextFile()
                                                  : screenMediaDir + PlayListName + u'/' + PlayFileName;
    if (wanted.isEmpty()) return {};
    const QString found = common::ResolvePath(wanted);
    const QFileInfo info(found);
    // A folder of that name is rejected like a missing file.
    if (!info.exists() || info.isDir()) return {};
    return found;
}

}  // namespace zindo::screens
