// The objects scripts may create by ProgID (CreateObject in VBScript, new ActiveXObject in
// JavaScript): "Scripting.Dictionary", "Scripting.FileSystemObject", "WScript.Shell" and
// "ZindoPlayer.PinDisplay", plus any a host adds. ProgIDs match ignoring letter case; an
// unknown one raises error 429 as on Windows. Thread of the script engine only; owns the
// budget of open text files its objects share.
#pragma once

#include <QHash>
#include <functional>

#include "script/event_wait.h"
#include "script/host_object.h"

namespace zindo::script {

class FileBudget;

class ObjectCatalog {
public:
    using Factory = std::function<HostObjectPtr()>;
    // How many text files the catalog's objects hold open at once at most.
    static constexpr int kMaxOpenFiles = 256;

    // The standard objects; wait is how their calls wait for other programs.
    explicit ObjectCatalog(EventWait wait);
    ~ObjectCatalog();

    void Add(const QString& progId, Factory factory);
    bool Has(const QString& progId) const;
    // Throws HostError 429 for an unknown ProgID or an object that cannot be made.
    HostObjectPtr Create(const QString& progId) const;
    QStringList ProgIds() const;
    // How the catalog's objects wait for other programs (for objects a host adds).
    const EventWait& Wait() const { return wait_; }

private:
    QHash<QString, Factory> factories_;  // by lower-case ProgID
    QHash<QString, QString> names_;      // lower-case → as registered
    EventWait wait_;
    std::shared_ptr<FileBudget> files_;
};

}  // namespace zindo::script
