/*
 * Maps ProgIDs, ignoring letter case, to factories that make a new host object on each Create
 * call. The constructor registers the built-in classes; every FileSystemObject made here shares
 * one FileBudget capped at kMaxOpenFiles, so the cap holds across all of them.
 */
#include "script/object_catalog.h"

#include <QDBusConnection>

#include "script/file_system_object.h"
#include "script/pin_display_object.h"
#include "script/shell_object.h"
#include "vbscript/dictionary.h"

namespace zindo::script {

ObjectCatalog::ObjectCatalog(EventWait wait) : wait_(std::move(wait)), files_(std::make_shared<FileBudget>(kMaxOpenFiles)) {
    // One dictionary for both languages: the VBScript engine's own.
    Add(QStringLiteral("Scripting.Dictionary"), [] { return std::make_shared<vbscript::Dictionary>(nullptr); });
    // Capturing the shared pointer by value gives each new object the same budget.
    Add(QStringLiteral("Scripting.FileSystemObject"), [files = files_] { return std::make_shared<FileSystemObject>(files); });
    // The factory reads wait_ through this, so it must not be called after the catalog is
    // destroyed.
    Add(QStringLiteral("WScript.Shell"), [this] { return std::make_shared<ShellObject>(wait_); });
    Add(QStringLiteral("ZindoPlayer.PinDisplay"), [this] { return PinDisplayObject::Create(QDBusConnection::sessionBus(), wait_); });
}

ObjectCatalog::~ObjectCatalog() = default;

// Both maps are keyed by the lowercased id; names_ keeps the spelling as registered, and adding an
// id again in any case replaces both entries.
void ObjectCatalog::Add(const QString& progId, Factory factory) {
    factories_.insert(progId.toLower(), std::move(factory));
    names_.insert(progId.toLower(), progId);
}

bool ObjectCatalog::Has(const QString& progId) const { return factories_.contains(progId.toLower()); }

// An unknown id and a factory that returns null both raise 429.
HostObjectPtr ObjectCatalog::Create(const QString& progId) const {
    const auto it = factories_.constFind(progId.toLower());
    if (it == factories_.constEnd()) throw HostError{429, QStringLiteral("ActiveX component can't create object")};
    HostObjectPtr object = (*it)();
    if (!object) throw HostError{429, QStringLiteral("ActiveX component can't create object")};
    return object;
}

QStringList ObjectCatalog::ProgIds() const { return names_.values(); }

}  // namespace zindo::script
