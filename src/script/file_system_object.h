// "Scripting.FileSystemObject": files and folders for scripts, with paths as packs write them
// ("\" separators, any letter case). Text files open as TextStream objects; at most a fixed
// number of them are open at once for all the objects of one catalog. Thread of the script
// engine only.
#pragma once

#include "script/member_table.h"
#include "script/text_stream.h"

namespace zindo::script {

class FileSystemObject : public TableObject<FileSystemObject> {
public:
    explicit FileSystemObject(std::shared_ptr<FileBudget> budget) : budget_(std::move(budget)) {}

    static const MemberTable<FileSystemObject>& Table();
    QString TypeName() const override { return QStringLiteral("FileSystemObject"); }

    bool FileExists(const QString& path) const;
    bool FolderExists(const QString& path) const;
    QVariant CreateFolder(const QString& path);
    QVariant OpenTextFile(const QString& path, int mode, bool create);
    QVariant CreateTextFile(const QString& path, bool overwrite);
    QVariant GetFile(const QString& path);
    void DeleteFile(const QString& path);
    static QString BuildPath(const QString& folder, const QString& name);
    static QString GetParentFolderName(const QString& path);
    static QString GetFileName(const QString& path);

private:
    QVariant open(const QString& resolved, TextStreamObject::Mode mode);

    std::shared_ptr<FileBudget> budget_;
};

// The File object GetFile returns: name, path, size and date of one file.
class FileObject : public TableObject<FileObject> {
public:
    explicit FileObject(QString path) : path_(std::move(path)) {}
    static const MemberTable<FileObject>& Table();
    QString TypeName() const override { return QStringLiteral("File"); }
    QString DefaultMember() const override { return QStringLiteral("Path"); }
    const QString& Path() const { return path_; }

private:
    QString path_;
};

}  // namespace zindo::script
