// Where a program keeps its data (media root, settings, logs, marker files) when ZINDO_HOME
// does not say: a build tree keeps the executable's folder; an installed program keeps its
// data where Linux programs keep theirs. Pure path work plus creating the folder; any thread.
#pragma once

#include <QString>

namespace zindo::common {

// True when the executable's folder is the "bin" folder of a CMake build tree (the tree's
// CMake cache lies next to it).
bool InBuildTree(const QString& exeFolder);

// The data folder for an executable in exeFolder: exeFolder itself in a build tree, else
// xdgDataHome + "/zindo" (home + "/.local/share/zindo" when xdgDataHome is empty or relative),
// created when missing. No trailing "/".
QString DataFolderFor(const QString& exeFolder, const QString& xdgDataHome, const QString& homeFolder);

}  // namespace zindo::common
