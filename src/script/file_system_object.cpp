/*
 * Implements the file-system and file objects scripts use through member tables. Path arguments
 * are resolved through common::ResolvePath and checked with QFileInfo first, and each failure is
 * thrown as a HostError. Opening goes through open, which takes a slot from budget_ and hands
 * budget_ on to the stream. BuildPath, GetParentFolderName and GetFileName work on text alone.
 */
#include "script/file_system_object.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "common/paths.h"

namespace zindo::script {

namespace {

HostError FileNotFound() { return {53, QStringLiteral("File not found")}; }
HostError FileExistsAlready() { return {58, QStringLiteral("File already exists")}; }
HostError TooManyFiles() { return {67, QStringLiteral("Too many files")}; }
HostError PermissionDenied() { return {70, QStringLiteral("Permission denied")}; }
HostError PathNotFound() { return {76, QStringLiteral("Path not found")}; }

// An empty path is an invalid call and never reaches ResolvePath.
QString Resolve(const QString& path) {
    if (path.isEmpty()) throw InvalidCall();
    return common::ResolvePath(path);
}

}  // namespace

const MemberTable<FileSystemObject>& FileSystemObject::Table() {
    using F = FileSystemObject;
    using L = const QVariantList&;
    // OpenTextFile passes ForReading as the mode's default and CreateTextFile passes true for
    // overwrite; the three path helpers ignore the object.
    static const MemberTable<F> table{
        {QStringLiteral("FileExists"), MemberKind::Method, [](F& f, L a) { return QVariant(f.FileExists(TextArg(a, 0))); }, {}},
        {QStringLiteral("FolderExists"), MemberKind::Method, [](F& f, L a) { return QVariant(f.FolderExists(TextArg(a, 0))); }, {}},
        {QStringLiteral("CreateFolder"), MemberKind::Method, [](F& f, L a) { return f.CreateFolder(TextArg(a, 0)); }, {}},
        {QStringLiteral("OpenTextFile"), MemberKind::Method,
         [](F& f, L a) { return f.OpenTextFile(TextArg(a, 0), IntArg(a, 1, TextStreamObject::ForReading), BoolArg(a, 2)); }, {}},
        {QStringLiteral("CreateTextFile"), MemberKind::Method, [](F& f, L a) { return f.CreateTextFile(TextArg(a, 0), BoolArg(a, 1, true)); }, {}},
        {QStringLiteral("GetFile"), MemberKind::Method, [](F& f, L a) { return f.GetFile(TextArg(a, 0)); }, {}},
        {QStringLiteral("DeleteFile"), MemberKind::Method, [](F& f, L a) { f.DeleteFile(TextArg(a, 0)); return QVariant(); }, {}},
        {QStringLiteral("BuildPath"), MemberKind::Method, [](F&, L a) { return QVariant(BuildPath(TextArg(a, 0), TextArg(a, 1))); }, {}},
        {QStringLiteral("GetParentFolderName"), MemberKind::Method, [](F&, L a) { return QVariant(GetParentFolderName(TextArg(a, 0))); }, {}},
        {QStringLiteral("GetFileName"), MemberKind::Method, [](F&, L a) { return QVariant(GetFileName(TextArg(a, 0))); }, {}},
    };
    return table;
}

// These never throw: an empty path is false, and the lookup uses the CI helpers instead of
// Resolve.
bool FileSystemObject::FileExists(const QString& path) const { return !path.isEmpty() && common::FileExistsCI(path); }

bool FileSystemObject::FolderExists(const QString& path) const { return !path.isEmpty() && common::DirExistsCI(path); }

// Creates the last folder only: a missing parent gives PathNotFound, and an existing name gives
// FileExistsAlready.
QVariant FileSystemObject::CreateFolder(const QString& path) {
    const QString resolved = Resolve(path);
    if (QFileInfo::exists(resolved)) throw FileExistsAlready();
    const QFileInfo info(resolved);
    if (!QFileInfo(info.absolutePath()).isDir()) throw PathNotFound();
    if (!QDir().mkdir(resolved)) throw PermissionDenied();
    return QVariant(resolved);
}

QVariant FileSystemObject::open(const QString& resolved, TextStreamObject::Mode mode) {
    if (!budget_->take()) throw TooManyFiles();
    auto file = std::make_unique<QFile>(resolved);
    // Writing truncates an existing file; appending keeps it and writes at its end.
    const QIODevice::OpenMode how = mode == TextStreamObject::ForReading ? QIODevice::ReadOnly
                                    : mode == TextStreamObject::ForWriting ? QIODevice::WriteOnly | QIODevice::Truncate
                                                                           : QIODevice::WriteOnly | QIODevice::Append;
    // The slot goes back before the error is chosen, so a failed open uses no budget; a missing
    // folder is reported first, then a missing file when reading, and anything else as
    // PermissionDenied.
    if (!file->open(how)) {
        budget_->give();
        if (!QFileInfo(QFileInfo(resolved).absolutePath()).isDir()) throw PathNotFound();
        throw mode == TextStreamObject::ForReading && !QFileInfo::exists(resolved) ? FileNotFound() : PermissionDenied();
    }
    return FromObject(std::make_shared<TextStreamObject>(std::move(file), mode, budget_));
}

QVariant FileSystemObject::OpenTextFile(const QString& path, int mode, bool create) {
    if (mode != TextStreamObject::ForReading && mode != TextStreamObject::ForWriting && mode != TextStreamObject::ForAppending)
        throw InvalidCall();
    const QString resolved = Resolve(path);
    if (QFileInfo(resolved).isDir()) throw PermissionDenied();
    // Reading a missing file always fails; create matters only for writing and appending.
    if (!QFileInfo::exists(resolved) && (mode == TextStreamObject::ForReading || !create)) throw FileNotFound();
    return open(resolved, static_cast<TextStreamObject::Mode>(mode));
}

QVariant FileSystemObject::CreateTextFile(const QString& path, bool overwrite) {
    const QString resolved = Resolve(path);
    // An existing folder is refused even with overwrite set; an existing file with overwrite is
    // truncated by the writing open.
    if (QFileInfo::exists(resolved) && (!overwrite || QFileInfo(resolved).isDir())) throw FileExistsAlready();
    return open(resolved, TextStreamObject::ForWriting);
}

QVariant FileSystemObject::GetFile(const QString& path) {
    const QString resolved = Resolve(path);
    if (!QFileInfo(resolved).isFile()) throw FileNotFound();
    return FromObject(std::make_shared<FileObject>(QFileInfo(resolved).absoluteFilePath()));
}

void FileSystemObject::DeleteFile(const QString& path) {
    const QString resolved = Resolve(path);
    // Only files are deleted: a folder of that name gives FileNotFound.
    if (!QFileInfo(resolved).isFile()) throw FileNotFound();
    if (!QFile::remove(resolved)) throw PermissionDenied();
}

// Joins with one separator, in the style of the folder given ("\" unless it uses "/").
QString FileSystemObject::BuildPath(const QString& folder, const QString& name) {
    // ("C:\a", "b") gives "C:\a\b"; ("x/y/", "/z") drops one slash for "x/y/z"; an empty name
    // returns the folder unchanged.
    if (folder.isEmpty()) return name;
    const QChar sep = folder.contains(u'/') && !folder.contains(u'\\') ? u'/' : u'\\';
    const bool folderEnds = folder.endsWith(u'\\') || folder.endsWith(u'/');
    const bool nameStarts = name.startsWith(u'\\') || name.startsWith(u'/');
    if (folderEnds && nameStarts) return folder + name.mid(1);
    if (folderEnds || nameStarts || name.isEmpty()) return folder + name;
    return folder + sep + name;
}

namespace {

// A path without its trailing separators (a lone root stays) and the index of its last
// separator (-1 when there is none).
struct SplitPath {
    QString path;
    qsizetype cut;
};
SplitPath SplitAtLastSeparator(QString p) {
    while (p.size() > 1 && (p.endsWith(u'\\') || p.endsWith(u'/'))) p.chop(1);
    // Both separator kinds count, and the later one wins.
    const qsizetype cut = std::max(p.lastIndexOf(u'\\'), p.lastIndexOf(u'/'));
    return {std::move(p), cut};
}

}  // namespace

QString FileSystemObject::GetParentFolderName(const QString& path) {
    const SplitPath s = SplitAtLastSeparator(path);
    if (s.cut < 0) return {};
    // A separator at position 0 makes the root the parent: "/a" gives "/", "a/b/" gives "a", and
    // "b" gives empty text.
    return s.path.left(s.cut == 0 ? 1 : s.cut);
}

QString FileSystemObject::GetFileName(const QString& path) {
    const SplitPath s = SplitAtLastSeparator(path);
    // With no separator, cut is -1 and mid(0) is the whole path; "/" gives empty text.
    return s.path.mid(s.cut + 1);
}

const MemberTable<FileObject>& FileObject::Table() {
    using F = FileObject;
    using L = const QVariantList&;
    // Each property builds a fresh QFileInfo from the stored path, so it shows the file as it is
    // when read; Size comes back as a double.
    static const MemberTable<F> table{
        {QStringLiteral("Path"), MemberKind::Property, [](F& f, L) { return QVariant(f.path_); }, {}},
        {QStringLiteral("Name"), MemberKind::Property, [](F& f, L) { return QVariant(QFileInfo(f.path_).fileName()); }, {}},
        {QStringLiteral("Size"), MemberKind::Property, [](F& f, L) { return QVariant(static_cast<double>(QFileInfo(f.path_).size())); }, {}},
        {QStringLiteral("ParentFolder"), MemberKind::Property, [](F& f, L) { return QVariant(QFileInfo(f.path_).absolutePath()); }, {}},
        {QStringLiteral("DateLastModified"), MemberKind::Property,
         [](F& f, L) { return QVariant(QFileInfo(f.path_).lastModified().toString(QStringLiteral("M/d/yyyy h:mm:ss AP"))); }, {}},
    };
    return table;
}

}  // namespace zindo::script
