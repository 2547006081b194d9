// Paths as game packs authored on Windows write them: "\" is a separator and every
// component is found ignoring letter case when the exact name is missing. Any thread.
#pragma once

#include <QString>

#include <climits>

namespace zindo::common {

// The program folder with a trailing "/": $ZINDO_HOME when set, else the data folder of the
// executable (common/data_folder.h: its own folder in a build tree). Read once per process.
QString ExePath();

// Turns "\" into "/" and collapses doubled separators.
QString NormalizeSeparators(const QString& path);

// The system's limit on a path, in bytes with the closing zero.
inline constexpr qsizetype kPathLimitBytes = PATH_MAX;

// True when the path, encoded for the file system, is too long for the system to take.
bool IsOverPathLimit(const QString& path);

// Resolves a path: separators normalised, then each component that does not exist as
// written is looked up ignoring letter case. Components that are not found at all are
// kept as written, so the result names where the file would be. A path over the system's
// limit is returned normalised without looking at the file system (opening it fails).
// Takes time in proportion to the path's length.
QString ResolvePath(const QString& path);

// True when the resolved path names an existing file (not a folder).
bool FileExistsCI(const QString& path);
// True when the resolved path names an existing folder.
bool DirExistsCI(const QString& path);

// Ensures a trailing "/".
QString WithTrailingSlash(const QString& folder);

}  // namespace zindo::common
