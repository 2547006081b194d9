// The comma-text splitter used by the definition files and trigger conditions. Pure function.
#pragma once

#include <QString>
#include <QStringList>

namespace zindo::common {

// Splits a line into fields: "," separates; a field that begins with a double quote runs to
// the matching quote ("" inside stands for one); outside quotes, blanks and control
// characters also end a field and are skipped around separators; a separator at the very end
// gives a final empty field; a NUL character ends the text.
QStringList SplitCommaText(const QString& line);

}  // namespace zindo::common
