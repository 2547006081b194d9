// The automation interface IPinDisplay as D-Bus methods: one table entry per method (name,
// dispatch id, argument and result signatures, argument names, the call itself), the
// introspection text built from it, and the dispatch of a call to a TPinDisplay. The table is
// constant data; dispatch runs on the thread that owns the object.
#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <span>

namespace zindo::player {

class TPinDisplay;

inline constexpr const char* kBusName = "org.zindo.ZindoPlayer";
inline constexpr const char* kFactoryPath = "/org/zindo/ZindoPlayer";
inline constexpr const char* kFactoryInterface = "org.zindo.ZindoPlayer.Factory";
inline constexpr const char* kObjectsPath = "/org/zindo/ZindoPlayer/PinDisplay";
inline constexpr const char* kPinDisplayInterface = "org.zindo.ZindoPlayer.IPinDisplay";
inline constexpr const char* kErrorName = "org.zindo.ZindoPlayer.Error";

struct PinDisplayMethod {
    const char* name;
    int dispId;
    const char* in;        // D-Bus signature of the arguments
    const char* out;       // D-Bus signature of the result ("" for none)
    const char* argNames;  // blank-separated names of the arguments, then the result's
    QVariantList (*invoke)(TPinDisplay&, const QVariantList&);
    // Instead of invoke, for a call that may wait for the driver: begins it; the callback gets
    // its end (an empty text on success, else the failure).
    void (*begin)(TPinDisplay&, const QVariantList&, std::function<void(const QString& error)>) = nullptr;
};

// Every method in interface order.
std::span<const PinDisplayMethod> PinDisplayMethods();
const PinDisplayMethod* FindPinDisplayMethod(const QString& name);

// The <interface> element of IPinDisplay, each method annotated with its dispatch id.
QString PinDisplayIntrospection();

}  // namespace zindo::player
