/*
 * Writes the log lines of a DX11-style diagnostic dump, worked out from the state of the OpenGL
 * panel beneath it. The presence of a GL context stands for both the device and the context. A
 * context plus a native surface stands for the swap chain, and Initialized() stands for the
 * render-target view. Shader and vertex-array handles print True when they are non-zero, and the
 * three Diag entries always print False. LogInitialised writes three fixed success lines and then
 * the dump.
 */
#include "video/driver2_panel.h"

#include <QOpenGLContext>

namespace zindo::video {

namespace {

// The back buffer's pixel format number (blue, green, red, alpha, 8 bits each, unsigned
// normalised) and its render-target binding, as the driver's dump reports them.
constexpr int kBackBufferFormat = 87;
constexpr int kRenderTargetBinding = 0x20;

// The dump spells booleans as True/False, not as Qt's lower-case true/false.
QString TrueFalse(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

TDX11VideoControl::TDX11VideoControl(QWidget* parent, common::Clock* clock) : TOpenGLVideoControl(parent, clock) {}

void TDX11VideoControl::LogInitialised() {
    LogMessage(QStringLiteral("CreateRasterizerState OK"));
    LogMessage(QStringLiteral("DX11: CreateSimpleTestShaders OK"));
    LogMessage(QStringLiteral("DX11: Device initialized OK"));
    DiagDump();
}

void TDX11VideoControl::DiagDump() {
    const QSize client = ClientSizePx();
    // Unpadded lowercase hex of the window id, or 0 with no surface, which prints Handle=0x0.
    const QString handle = QString::number(Surface() ? Surface()->winId() : 0, 16);
    const bool context = Context() != nullptr;
    // A surface counts only once its platform handle exists, not merely when the QWindow object
    // does.
    const bool surface = Surface() && Surface()->handle();
    LogMessage(QStringLiteral("=== DX11 DIAG DUMP ==="));
    LogMessage(QStringLiteral("  ClientWidth=%1  ClientHeight=%2").arg(client.width()).arg(client.height()));
    LogMessage(QStringLiteral("  Handle=0x%1").arg(handle));
    LogMessage(QStringLiteral("  FDevice=%1").arg(TrueFalse(context)));
    LogMessage(QStringLiteral("  FContext=%1").arg(TrueFalse(context)));
    LogMessage(QStringLiteral("  FSwapChain=%1").arg(TrueFalse(context && surface)));
    LogMessage(QStringLiteral("  FRenderTargetView=%1").arg(TrueFalse(context && surface && Initialized())));
    LogMessage(QStringLiteral("  FVideoVS=%1").arg(TrueFalse(VideoProgram() != 0)));
    LogMessage(QStringLiteral("  FDiagPS=False"));
    LogMessage(QStringLiteral("  FDiagVB=False"));
    LogMessage(QStringLiteral("  FDiagIB=False"));
    LogMessage(QStringLiteral("  FVideoInputLayout=%1").arg(TrueFalse(VideoVAO() != 0)));
    // The swap-chain and back-buffer lines need both a context and a surface; otherwise a single
    // NIL line replaces them.
    if (context && surface) {
        LogMessage(QStringLiteral("  SC Format=%1  W=%2  H=%3  Windowed=True")
                       .arg(kBackBufferFormat)
                       .arg(client.width())
                       .arg(client.height()));
        // Both placeholders get the same string, so the two handles printed here always match.
        LogMessage(QStringLiteral("  SC OutputWindow=0x%1 (should match Handle=0x%2)").arg(handle, handle));
        LogMessage(QStringLiteral("  BackBuf W=%1 H=%2 Format=%3 BindFlags=0x%4")
                       .arg(client.width())
                       .arg(client.height())
                       .arg(kBackBufferFormat)
                       .arg(QString::number(kRenderTargetBinding, 16)));
    } else {
        LogMessage(QStringLiteral("  BackBuf = NIL !!"));
    }
    LogMessage(QStringLiteral("======================"));
}

}  // namespace zindo::video
