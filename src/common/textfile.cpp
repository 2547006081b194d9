/*
 * Turns the bytes of a text file into text: a UTF-8 or UTF-16 byte-order mark picks that encoding,
 * and anything else is read as Windows-1252 through a 32-entry table for 0x80..0x9F.
 * EncodeWindows1252 maps text back through the same table, and SplitTextLines cuts decoded text at
 * CR, LF or CRLF.
 */
#include "common/textfile.h"

#include <QFile>

namespace zindo::common {

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; undefined codes map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

QString DecodeWindows1252(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // One byte always gives one character, so the output is sized up front; only 0x80..0x9F go
        // through the table, at index b - 0x80.
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray EncodeWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0..0xFF are the same code in both sets and pass straight through.
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        // Reverse lookup by linear search over the 32 table entries; a character found in none of
        // them becomes '?'.
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

QString DecodeTextBytes(const QByteArray& bytes, TextEncoding* found) {
    auto report = [&](TextEncoding e) { if (found) *found = e; };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        report(TextEncoding::Utf8Bom);
        // The three mark bytes are left out of the text.
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        report(TextEncoding::Utf16LE);
        QString s;
        // The condition i + 1 < size drops an odd last byte.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            s.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8))));
        return s;
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        report(TextEncoding::Utf16BE);
        QString s;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            s.append(QChar(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]))));
        return s;
    }
    // No mark, including empty input, reads as Windows-1252.
    report(TextEncoding::Windows1252);
    return DecodeWindows1252(bytes);
}

std::optional<QString> ReadTextFile(const QString& path, TextEncoding* found) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    // A read error after a successful open also gives nullopt rather than partial text.
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return DecodeTextBytes(bytes, found);
}

QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR followed by LF is one break, so "a\r\nb" gives "a","b" while "a\n\nb" gives
            // "a","","b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    // Text after the last break is a line; text ending in a break adds nothing.
    if (start < n) lines.append(text.mid(start));
    return lines;
}

}  // namespace zindo::common
