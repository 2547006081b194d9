/*
 * Implements TextStream over a QFile the stream owns. Reads decode the file in 64 KiB chunks into
 * pending_ through fill. ReadLine, Read, ReadAll and AtEndOfStream take text from the front of
 * pending_ and fill again only when they need more; eof_ records that the file gave no more bytes.
 * Writes encode to UTF-8 and go straight to the file. Close, which the destructor also runs,
 * releases the file and returns its slot to the shared FileBudget; after that, every read or write
 * raises error 54.
 */
#include "script/text_stream.h"

#include "common/textfile.h"

namespace zindo::script {

namespace {

HostError BadFileMode() { return {54, QStringLiteral("Bad file mode")}; }
HostError PastEnd() { return {62, QStringLiteral("Input past end of file")}; }
constexpr qint64 kReadChunk_bytes = 64 * 1024;

}  // namespace

const MemberTable<TextStreamObject>& TextStreamObject::Table() {
    using T = TextStreamObject;
    using L = const QVariantList&;
    static const MemberTable<T> table{
        {QStringLiteral("ReadLine"), MemberKind::Method, [](T& t, L) { return QVariant(t.ReadLine()); }, {}},
        {QStringLiteral("ReadAll"), MemberKind::Method, [](T& t, L) { return QVariant(t.ReadAll()); }, {}},
        {QStringLiteral("Read"), MemberKind::Method, [](T& t, L a) { return QVariant(t.Read(IntArg(a, 0))); }, {}},
        {QStringLiteral("Write"), MemberKind::Method, [](T& t, L a) { t.Write(TextArg(a, 0)); return QVariant(); }, {}},
        {QStringLiteral("WriteLine"), MemberKind::Method, [](T& t, L a) { t.WriteLine(TextArg(a, 0)); return QVariant(); }, {}},
        {QStringLiteral("WriteBlankLines"), MemberKind::Method, [](T& t, L a) { t.WriteBlankLines(IntArg(a, 0)); return QVariant(); }, {}},
        {QStringLiteral("SkipLine"), MemberKind::Method, [](T& t, L) { t.SkipLine(); return QVariant(); }, {}},
        {QStringLiteral("AtEndOfStream"), MemberKind::Property, [](T& t, L) { return QVariant(t.AtEndOfStream()); }, {}},
        {QStringLiteral("Line"), MemberKind::Property, [](T& t, L) { return QVariant(t.Line()); }, {}},
        {QStringLiteral("Close"), MemberKind::Method, [](T& t, L) { t.Close(); return QVariant(); }, {}},
    };
    return table;
}

TextStreamObject::TextStreamObject(std::unique_ptr<QFile> file, Mode mode, std::shared_ptr<FileBudget> budget)
    : file_(std::move(file)), mode_(mode), budget_(std::move(budget)) {}

TextStreamObject::~TextStreamObject() { Close(); }

// Resetting file_ makes a second Close, such as the destructor after a script's Close, return
// early, so give runs only once per stream.
void TextStreamObject::Close() {
    if (!file_) return;
    file_->close();
    file_.reset();
    if (budget_) budget_->give();
}

void TextStreamObject::needRead() {
    // A closed stream, or one opened for writing or appending, cannot be read.
    if (!file_ || mode_ != ForReading) throw BadFileMode();
}

void TextStreamObject::needWrite() {
    if (!file_ || mode_ == ForReading) throw BadFileMode();
}

// Reads the next chunk into the pending text (the file is UTF-8, or Windows-1252 as Windows tools
// write it: invalid UTF-8 falls back to Windows-1252 for that chunk).
void TextStreamObject::fill() {
    if (eof_) return;
    // An empty read, whether at end of file or after a read error, ends reading for good.
    QByteArray bytes = file_->read(kReadChunk_bytes);
    if (bytes.isEmpty()) {
        eof_ = true;
        return;
    }
    // Keep a multi-byte character whole across chunks.
    while (!file_->atEnd() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0x80) {
        char c = 0;
        if (!file_->getChar(&c)) break;
        bytes.append(c);
    }
    const QString text = QString::fromUtf8(bytes);
    // A chunk containing any U+FFFD after UTF-8 decoding is decoded again in full as Windows-1252,
    // so the choice is made chunk by chunk.
    pending_ += text.contains(QChar::ReplacementCharacter) ? common::DecodeWindows1252(bytes) : text;
}

// A line ends at CR LF, LF or CR; a CR at the end of the text read so far waits for the next
// chunk to tell whether LF follows.
QString TextStreamObject::ReadLine() {
    needRead();
    // from marks where the search for a line end resumes after a fill, so text already scanned is
    // not scanned again.
    qsizetype from = 0;
    for (;;) {
        qsizetype end = from;
        while (end < pending_.size() && pending_[end] != u'\r' && pending_[end] != u'\n') ++end;
        const bool found = end < pending_.size();
        // A line end is taken at once when it is LF, when a character follows the CR (so it is
        // known whether LF comes next), or at end of file. Pending "ab\r\ncd" returns "ab" and
        // leaves "cd"; pending "ab\r" with the file not yet at its end fills first.
        if (found && (pending_[end] == u'\n' || end + 1 < pending_.size() || eof_)) {
            const bool crlf = pending_[end] == u'\r' && end + 1 < pending_.size() && pending_[end + 1] == u'\n';
            QString line = pending_.left(end);
            pending_.remove(0, end + (crlf ? 2 : 1));
            ++line_;
            return line;
        }
        if (eof_) break;
        // The search resumes at the CR, so the CR is examined again together with the new text.
        from = found ? end : pending_.size();
        fill();
    }
    // At end of file, leftover text with no line end is the last line; if nothing is left, error
    // 62 is raised.
    if (pending_.isEmpty()) throw PastEnd();
    QString line;
    line.swap(pending_);
    ++line_;
    return line;
}

QString TextStreamObject::ReadAll() {
    needRead();
    while (!eof_) fill();
    // An empty remainder raises error 62 rather than returning an empty string.
    if (pending_.isEmpty()) throw PastEnd();
    QString all;
    all.swap(pending_);
    return all;
}

QString TextStreamObject::Read(int count) {
    needRead();
    if (count < 0) throw InvalidCall();
    while (!eof_ && pending_.size() < count) fill();
    if (pending_.isEmpty() && count > 0) throw PastEnd();
    const QString part = pending_.left(count);
    pending_.remove(0, part.size());
    return part;
}

void TextStreamObject::SkipLine() { ReadLine(); }

bool TextStreamObject::AtEndOfStream() {
    needRead();
    // The end cannot be known without reading: with nothing pending, only a fill can show that the
    // file gave no more bytes.
    if (pending_.isEmpty()) fill();
    return pending_.isEmpty() && eof_;
}

void TextStreamObject::Write(const QString& text) {
    needWrite();
    file_->write(text.toUtf8());
    // Line advances by one for each LF written, so each WriteLine's CR LF adds one; reads advance
    // it by one per line returned.
    line_ += static_cast<int>(text.count(u'\n'));
}

void TextStreamObject::WriteLine(const QString& text) { Write(text + QStringLiteral("\r\n")); }

void TextStreamObject::WriteBlankLines(int count) {
    if (count < 0) throw InvalidCall();
    // Each blank line is written as a single CR LF.
    for (int i = 0; i < count; ++i) WriteLine({});
}

}  // namespace zindo::script
