// "ZindoPlayer.PinDisplay": an automation object of the automation server, reached over the
// session bus the way a table reaches it. Creating one asks the server's factory for an object
// tied to this connection; its methods are learnt from the object's introspection, so every
// method of the server's interface is callable, names matched ignoring letter case, and a
// property X reads through get_X and is assigned through put_X. Arguments are converted to the
// types the method declares. Calls wait for the reply with the caller's events flowing. Thread
// of the script engine only.
#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <vector>

#include "script/event_wait.h"
#include "script/member_table.h"

namespace zindo::script {

class PinDisplayObject : public HostObject {
public:
    // Creates the server object; throws HostError 429 when the server cannot be reached.
    static HostObjectPtr Create(QDBusConnection bus, EventWait wait);
    ~PinDisplayObject() override;

    QString TypeName() const override { return QStringLiteral("PinDisplay"); }
    QList<MemberInfo> Members() const override;
    QVariant Invoke(const QString& member, const QVariantList& args) override;
    void Put(const QString& member, const QVariantList& args, const QVariant& value) override;

    struct Method {
        QString name;
        QStringList argTypes;  // one D-Bus signature per argument
        bool returns = false;
    };

private:
    PinDisplayObject(QDBusConnection bus, EventWait wait, QString path, std::vector<Method> methods);
    const Method* find(const QString& name) const;
    QVariant call(const Method& m, QVariantList args);

    QDBusConnection bus_;
    EventWait wait_;
    QString path_;
    std::vector<Method> methods_;
};

// The methods of one interface in an introspection text.
std::vector<PinDisplayObject::Method> ParseIntrospection(const QString& xml, const QString& interfaceName);

}  // namespace zindo::script
