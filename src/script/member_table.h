// A host object's members as one table: each entry names a member and says what a call or a
// read does and, for a settable property, what an assignment does. Objects derive from
// TableObject<T> and keep a static table; names are matched ignoring letter case, as scripts
// write them. Thread of the script engine only.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "script/host_object.h"

namespace zindo::script {

template <class T>
class MemberTable {
public:
    using Call = std::function<QVariant(T&, const QVariantList&)>;
    using Assign = std::function<void(T&, const QVariantList&, const QVariant&)>;
    struct Entry {
        QString name;
        MemberKind kind = MemberKind::Method;
        Call call;
        Assign assign;         // empty: read-only
        bool indexed = false;  // a property read with arguments
    };

    MemberTable(std::initializer_list<Entry> entries) : entries_(entries) {}

    const Entry* Find(const QString& name) const {
        for (const Entry& e : entries_)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
        return nullptr;
    }
    QList<MemberInfo> Infos() const {
        QList<MemberInfo> out;
        for (const Entry& e : entries_) out.push_back({e.name, e.kind, static_cast<bool>(e.assign), e.indexed});
        return out;
    }

private:
    std::vector<Entry> entries_;
};

// Implements the member calls of HostObject from T::Table() (a static MemberTable<T>).
template <class T>
class TableObject : public HostObject {
public:
    QList<MemberInfo> Members() const override { return T::Table().Infos(); }
    QVariant Invoke(const QString& member, const QVariantList& args) override {
        const auto* e = T::Table().Find(member);
        if (!e || !e->call) throw NoSuchMember(member);
        return e->call(static_cast<T&>(*this), args);
    }
    void Put(const QString& member, const QVariantList& args, const QVariant& value) override {
        const auto* e = T::Table().Find(member);
        if (!e || !e->assign) throw NoSuchMember(member);
        e->assign(static_cast<T&>(*this), args, value);
    }
};

}  // namespace zindo::script
