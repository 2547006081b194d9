// Playlists and media items of a screen: TPlayList (one scanned playlist folder), TCurMedia
// (one queued or playing request), the folder scan and the choice of the file a request
// plays. Plain data and file-system reads; window thread only (the shuffle generator is
// process-wide). A TPlayList owns its file names; a TCurMedia does not own its PlayListObj.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "definitions/play_action.h"

namespace zindo::screens {

class TPlayList {
public:
    QString Name;                // folder name in lower case
    int CurPlayIndex = 0;        // index the next getNextFile returns
    int MediaCount = 0;          // files accepted by the scan
    QStringList FileList;        // names with extension, no folder
    QDateTime LastPlayedTime;    // last queued for play; creation time minus one day
    int RestInterval = 2;        // seconds between ordinary plays; -1 in playlist mode
    QString MediaDir;            // the playlist's folder, with a trailing "/"
    int Priority = 0;            // not set by any operation
    int DefVolume = 100;         // 1..200, used when a request asks for the default

    // Full path of the next file (wrapping to the first), or empty for an empty playlist.
    QString getNextFile();
    // Full path of the file before the one returned last (wrapping to the last), or empty.
    QString getPriorFile();
    // Random order: every position is exchanged with a random one (the driver's generator).
    void ShuffleList(std::mt19937& generator);
};

struct TCurMedia {
    TCurMedia() = default;
    explicit TCurMedia(int defaultVolume) : Volume(defaultVolume) {}

    QString playlist;             // as requested; "Direct" for direct file plays
    QString playfile;             // full path of the media file
    int Volume = 0;               // 1..200 before the screen's scale
    int Priority = 0;
    int Length = 0;               // requested play length in seconds, 0 = whole item
    int PlayType = 0;             // PlayAction
    QDateTime AutoStopTime;       // null = no stop time
    bool isBackground = false;
    bool LoopVideo = false;
    TPlayList* PlayListObj = nullptr;  // not owned
    int64_t curPosition = 0;      // last known position, ms
    bool resume = false;
    bool Disabled = false;        // stopped by file name; ends at the next position update
    int64_t LengthMS = 0;
    bool drawPNG = false;
    bool isImage = false;
    bool SafeLoopMode = false;
    int playcount = 0;
};

// A screen's playlists in the order they were added; owns them. Lookups find the first one.
class PlayListCollection {
public:
    void append(std::unique_ptr<TPlayList> list) { lists_.push_back(std::move(list)); }
    // The first playlist whose Name equals the lower-case form of name, or nullptr.
    TPlayList* getPlayList(const QString& name) const;
    size_t size() const { return lists_.size(); }
    TPlayList* at(size_t i) const { return lists_[i].get(); }
    void clear() { lists_.clear(); }

private:
    std::vector<std::unique_ptr<TPlayList>> lists_;
};

// True when the file name's extension (lower case, without the dot) is non-empty and occurs
// anywhere in the list of playable extensions (a plain substring test, so "mp" and "jp"
// pass too).
bool IsPlaylistExtension(const QString& fileName);

// Sorts names case-insensitively in the system locale's order (ties in code-point order).
void SortFileNames(QStringList& names);

// Scans screenMediaDir + mediaFolder (letter case ignored, "\" accepted): regular files only,
// hidden entries, folders, devices, broken links and names that are not valid text skipped.
// Returns nullptr when the folder is missing, unreadable or holds no such entry; otherwise a
// playlist of the accepted names, shuffled with the generator when Shuffle is non-zero, else
// sorted. The
// playlist's MediaDir is the folder as found on disk.
std::unique_ptr<TPlayList> ScanPlayListFolder(const QString& screenMediaDir, const QString& mediaFolder, int Shuffle,
                                              int RestInterval, int plDefaultVol, const QDateTime& now,
                                              std::mt19937& shuffle);

// The file a play request plays: with a file name, screenMediaDir + PlayListName + "/" +
// PlayFileName (the playlist's index does not move); without one, the playlist's next file.
// Letter case is ignored and "\" accepted. Returns the path as found on disk, or empty when
// no existing file is named.
QString ResolvePlayFile(const QString& screenMediaDir, TPlayList& playList, const QString& PlayListName,
                        const QString& PlayFileName);

}  // namespace zindo::screens
