// "Scripting.Dictionary": keys in the order they were added, each with one value. A key of
// text and one of a number are different keys; with CompareMode 1 texts match ignoring case.
// Reading a missing key through Item adds it with an Empty value, as the Windows object does.
// Thread of the script engine only.
#pragma once

#include <QHash>
#include <vector>

#include "script/member_table.h"

namespace zindo::script {

class DictionaryObject : public TableObject<DictionaryObject> {
public:
    static const MemberTable<DictionaryObject>& Table();

    QString TypeName() const override { return QStringLiteral("Dictionary"); }
    QString DefaultMember() const override { return QStringLiteral("Item"); }
    std::optional<QVariantList> Elements() override { return Keys(); }

    void Add(const QVariant& key, const QVariant& value);
    QVariant Item(const QVariant& key);  // adds a missing key
    void SetItem(const QVariant& key, const QVariant& value);
    void SetKey(const QVariant& key, const QVariant& newKey);
    bool Exists(const QVariant& key) const;
    void Remove(const QVariant& key);
    void RemoveAll();
    QVariantList Keys() const;
    QVariantList Items() const;
    int Count() const { return static_cast<int>(entries_.size()); }
    int CompareMode() const { return compareMode_; }
    void SetCompareMode(int mode);

private:
    struct Entry {
        QVariant key;
        QVariant value;
    };
    QString lookupKey(const QVariant& key) const;
    std::optional<size_t> find(const QVariant& key) const;
    void reindex();

    std::vector<Entry> entries_;
    QHash<QString, size_t> index_;
    int compareMode_ = 0;
};

}  // namespace zindo::script
