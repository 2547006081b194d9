// Where the local endpoints and lock files live: $ZINDO_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/zindo, else /tmp/zindo-UID; created with mode 0700 and owned by us.
// Any thread.
#pragma once

#include <QString>

namespace zindo::platform {

// The runtime folder (no trailing slash); empty with *error set when it is unusable
// (owned by another user, not a folder, cannot be created).
QString RuntimeDir(QString* error = nullptr);

}  // namespace zindo::platform
