/*
 * Splits one line of comma text into fields in a single left-to-right pass: each turn reads a
 * quoted field or an unquoted run, then skips blanks and at most one comma.
 */
#include "common/commatext.h"

namespace zindo::common {

namespace {
inline bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }
}  // namespace

QStringList SplitCommaText(const QString& line) {
    QStringList out;
    const qsizetype nul = line.indexOf(QChar(0));
    // Text after the first NUL is never read, and at() returns NUL past n, so the doubled-quote
    // test at p + 1 needs no bounds check.
    const qsizetype n = nul >= 0 ? nul : line.size();
    qsizetype p = 0;
    auto at = [&](qsizetype i) { return i < n ? line[i] : QChar(0); };

    while (p < n && isBlank(at(p))) ++p;
    while (p < n) {
        QString field;
        if (at(p) == u'"') {
            ++p;
            while (p < n) {
                if (at(p) == u'"') {
                    if (at(p + 1) == u'"') {
                        field.append(u'"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field.append(at(p));
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(at(p)) && at(p) != u',') ++p;
            field = line.mid(start, p - start);
        }
        out.append(field);
        while (p < n && isBlank(at(p))) ++p;
        if (p < n && at(p) == u',') {
            // A comma that is the last character gives a trailing empty field ("a," gives a and an
            // empty field), but "a, " ends the loop without one.
            if (p + 1 >= n) out.append(QString());
            do {
                ++p;
            } while (p < n && isBlank(at(p)));
        }
    }
    return out;
}

}  // namespace zindo::common
