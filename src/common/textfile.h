// Reading the text files of a game pack: byte-order mark selects UTF-8 or UTF-16, otherwise
// Windows-1252; CRLF, LF (and a lone CR) end a line. Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace zindo::common {

enum class TextEncoding { Windows1252, Utf8Bom, Utf16LE, Utf16BE };

QString DecodeWindows1252(const QByteArray& bytes);
QByteArray EncodeWindows1252(const QString& text);  // unmappable characters become '?'

// Decodes bytes as a Windows text file; reports the encoding found.
QString DecodeTextBytes(const QByteArray& bytes, TextEncoding* found = nullptr);

// Reads a whole file; nullopt when it cannot be read.
std::optional<QString> ReadTextFile(const QString& path, TextEncoding* found = nullptr);

// Splits decoded text into lines; a final line break does not add an empty line.
QStringList SplitTextLines(const QString& text);

}  // namespace zindo::common
