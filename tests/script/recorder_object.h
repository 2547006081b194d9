// A host object for script tests: scripts create it as "Test.Recorder" and note what they saw;
// Wait waits with events flowing as an object call to another program does; Spend(ms) stands
// for script work that takes that long (the test's hook moves its clock). Test thread only.
#pragma once

#include <QStringList>

#include "script/event_wait.h"
#include "script/member_table.h"

namespace zindo::testing {

class RecorderObject : public script::TableObject<RecorderObject> {
public:
    RecorderObject(QStringList& notes, script::EventWait wait) : notes_(notes), wait_(std::move(wait)) {}
    static const script::MemberTable<RecorderObject>& Table() {
        using R = RecorderObject;
        using L = const QVariantList&;
        static const script::MemberTable<R> table{
            {QStringLiteral("Note"), script::MemberKind::Method,
             [](R& r, L a) {
                 QStringList parts;
                 for (const QVariant& v : a) parts << (v.isValid() ? v.toString() : QStringLiteral("<empty>"));
                 r.notes_ << parts.join(u' ');
                 return QVariant();
             },
             {}},
            // Runs the event loop until the test's hook says the wait is over.
            {QStringLiteral("Wait"), script::MemberKind::Method,
             [](R& r, L) {
                 r.notes_ << QStringLiteral("wait");
                 r.wait_([&r] { return r.release(); });
                 r.notes_ << QStringLiteral("waited");
                 return QVariant();
             },
             {}},
            {QStringLiteral("Spend"), script::MemberKind::Method,
             [](R& r, L a) {
                 r.spend(a.value(0).toInt());
                 return QVariant();
             },
             {}},
        };
        return table;
    }
    QString TypeName() const override { return QStringLiteral("Recorder"); }
    std::function<bool()> release = [] { return true; };
    std::function<void(int)> spend = [](int) {};

private:
    QStringList& notes_;
    script::EventWait wait_;
};

}  // namespace zindo::testing
