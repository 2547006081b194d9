// The TextStream of "Scripting.FileSystemObject": a text file open for reading, writing or
// appending, read line by line or whole, written line by line. Lines end in CR LF when written
// (files stay readable by packs' Windows tools); reading accepts CR LF, LF or CR. Thread of the
// script engine only; owns its open file until Close or its end.
#pragma once

#include <QFile>
#include <memory>

#include "script/member_table.h"

namespace zindo::script {

class FileBudget;

class TextStreamObject : public TableObject<TextStreamObject> {
public:
    enum Mode { ForReading = 1, ForWriting = 2, ForAppending = 8 };

    // Takes an opened file; budget counts the files open at once.
    TextStreamObject(std::unique_ptr<QFile> file, Mode mode, std::shared_ptr<FileBudget> budget);
    ~TextStreamObject() override;

    static const MemberTable<TextStreamObject>& Table();
    QString TypeName() const override { return QStringLiteral("TextStream"); }

    QString ReadLine();
    QString ReadAll();
    QString Read(int count);
    void Write(const QString& text);
    void WriteLine(const QString& text);
    void WriteBlankLines(int count);
    void SkipLine();
    bool AtEndOfStream();
    int Line() const { return line_; }
    void Close();

private:
    void needRead();
    void needWrite();
    void fill();

    std::unique_ptr<QFile> file_;
    Mode mode_;
    std::shared_ptr<FileBudget> budget_;
    QString pending_;  // decoded text read ahead of the script
    bool eof_ = false;
    int line_ = 1;
};

// How many text files the scripts of one host may hold open at once.
class FileBudget {
public:
    explicit FileBudget(int limit) : limit_(limit) {}
    bool take() { return open_ < limit_ ? (++open_, true) : false; }
    void give() { --open_; }
    int open() const { return open_; }

private:
    int limit_;
    int open_ = 0;
};

}  // namespace zindo::script
