/*
 * Builds the placement window: a frameless tool window with nine placement buttons in a grid, a
 * painted preview of the screen's name and rectangle, and its own mouse move and resize. Settings
 * flow through placement_: loadINISettings reads them and saveINISettings writes the current
 * geometry. Every geometry change goes through setWindowRectPx, and a resize runs FormResize, the
 * boundary rule, which inBoundaryRule_ guards against its own resize. A button, or the end of a
 * drag, emits placed so the setup dialog can refresh its fields.
 */
#include "setup/placement_form.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "context/driver_context.h"
#include "screens/screen_layout.h"
#include "setup/desktop_monitors.h"

namespace zindo::setup {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
const QColor kSilver(192, 192, 192);
constexpr int kBarText_px = 29;
constexpr int kPreviewText_px = 30;

}  // namespace

// The window of a screen: borderless, never taking the keyboard focus, shown without being
// activated.
TZnDPlacementForm::TZnDPlacementForm(context::DriverContext& ctx)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      ctx_(ctx) {
    setObjectName(QStringLiteral("ZnDPlacementForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills the whole window
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setWindowTitle(screens::ScreenCaption(ctx_.modes.VantorMode, ScreenNumber()));

    auto* grid = new QGridLayout(this);
    // The window takes any size a screen has (a slim DMD too): the buttons never hold it wider.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    // The side and top margins clear the navy border; the larger bottom margin keeps the buttons
    // off the text bar painted along the bottom edge.
    grid->setContentsMargins(kPreviewBorder_px + 8, kPreviewBorder_px + 8, kPreviewBorder_px + 8, kBarText_px + 16);
    auto add = [&](int row, int column, const char* name, const char* caption, void (TZnDPlacementForm::*click)()) {
        grid->addWidget(addButton(name, QString::fromLatin1(caption), click), row, column, Qt::AlignCenter);
    };
    add(0, 0, "Button2", "<- FULL ->", &TZnDPlacementForm::Button2Click);
    add(0, 1, "Button1", "^  Full  v", &TZnDPlacementForm::Button1Click);
    add(0, 2, "Button4", "Full Screen", &TZnDPlacementForm::Button4Click);
    add(1, 0, "Button5", "<- Center ->", &TZnDPlacementForm::Button5Click);
    add(1, 1, "Button3", "^ Center v", &TZnDPlacementForm::Button3Click);
    add(1, 2, "Button6", "Refresh Video", &TZnDPlacementForm::Button6Click);
    add(2, 0, "Button8", "<- Ratio 16:9 ->", &TZnDPlacementForm::Button8Click);
    add(2, 1, "Button9", "<- Ratio 4:1 ->", &TZnDPlacementForm::Button9Click);
    add(2, 2, "Button7", "Show Select", &TZnDPlacementForm::Button7Click);
    // The starting size, 728 x 198 counting the 4 px frame on each side, holds until
    // loadINISettings reads a stored one.
    setWindowRectPx(QRect(0, 0, 720 + 2 * kFrameWidth_px, 190 + 2 * kFrameWidth_px));
}

QPushButton* TZnDPlacementForm::addButton(const char* name, const QString& caption, void (TZnDPlacementForm::*click)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    // The click handler is a member pointer, so one lambda form serves every button.
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    buttons_.append(b);
    return b;
}

QRect TZnDPlacementForm::Monitor() const { return MonitorOf(windowRectPx(), DesktopMonitors()); }

// ---------------------------------------------------------------- the placement

void TZnDPlacementForm::setScreenNumber(int n) {
    placement_.setScreenNumber(n);
    setWindowTitle(screens::ScreenCaption(ctx_.modes.VantorMode, n));
}

void TZnDPlacementForm::InitRoot(const QString& rootDir) {
    ctx_.log.Line(QStringLiteral("Screen InitRoot ") + rootDir);
    placement_.SetRoot(rootDir);
}

void TZnDPlacementForm::loadINISettings() {
    ctx_.log.Line(QStringLiteral("Display Load Settings ") + QString::number(ScreenNumber()));
    context::DriverModes& process = ctx_.modes;
    screens::SettingsProcessKeys keys;
    // When Load fails, the window stays where it was and the run counts as a first run.
    if (!placement_.Load(keys)) {
        process.FirstRun = 1;
        return;
    }
    process.FirstRun = keys.FirstRun;
    process.MouseDisabled = keys.DisableMouse;
    setWindowRectPx(placement_.SetupPosition.toQRect());
    // OntoAMonitor gives a rectangle only when the stored one lies off every monitor.
    if (const std::optional<QRect> moved = screens::OntoAMonitor(windowRectPx())) {
        setWindowRectPx(*moved);
        ctx_.log.Line(QStringLiteral("Screen ") + QString::number(ScreenNumber()) +
                      QStringLiteral(" is off every monitor: shown on the primary monitor"));
    }
    // Screen 6 in Vantor mode keeps the caption made with VantorMode; any other screen takes the
    // caption for VantorMode false.
    if (!(process.VantorMode && ScreenNumber() == 6)) setWindowTitle(screens::ScreenCaption(false, ScreenNumber()));
}

bool TZnDPlacementForm::saveINISettings() {
    // Saving clears the first-run flag, and the volume written is always the fixed default.
    ctx_.modes.FirstRun = 0;
    return placement_.Save(windowRectPx(), kDefaultVolume);
}

// Each geometry change passes through ScreenRect, which keeps it inside the X11 range.
void TZnDPlacementForm::setWindowRectPx(const QRect& r) { setGeometry(screens::ScreenRect::FromQRect(r).toQRect()); }

void TZnDPlacementForm::PlayMedia() {
    setCursor(Qt::ArrowCursor);
    show();
    update();
}

void TZnDPlacementForm::playtest() {
    ctx_.modes.ConfigMode = true;
    PlayMedia();
}

void TZnDPlacementForm::FormResize() {
    // setWindowRectPx below fires resizeEvent, which calls back here; inBoundaryRule_ stops that
    // nested call. The rule is also skipped while the setup turns enforcemonitor off, as it does
    // when loading another screen.
    if (!enforcemonitor || inBoundaryRule_) return;
    const QRect before = windowRectPx();
    const QRect after = KeepInsideMonitor(before, Monitor());
    // A window already inside its monitor, or one with no monitor, is left alone and not
    // repainted.
    if (after == before) return;
    inBoundaryRule_ = true;
    setWindowRectPx(after);
    inBoundaryRule_ = false;
    PlayMedia();
}

void TZnDPlacementForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TZnDPlacementForm::place(Placement how, bool preview) {
    setWindowRectPx(Place(how, windowRectPx(), Monitor()));
    if (preview) PlayMedia();
    // placed is emitted even when the rectangle did not change.
    emit placed();
}

void TZnDPlacementForm::Button1Click() { place(Placement::FullHeight, true); }
void TZnDPlacementForm::Button2Click() { place(Placement::FullWidth, true); }
// The centring buttons move the window without showing the preview again.
void TZnDPlacementForm::Button3Click() { place(Placement::CenterVertically, false); }
void TZnDPlacementForm::Button4Click() { place(Placement::FullScreen, true); }
void TZnDPlacementForm::Button5Click() { place(Placement::CenterHorizontally, false); }
void TZnDPlacementForm::Button8Click() { place(Placement::Ratio16x9, true); }
void TZnDPlacementForm::Button9Click() { place(Placement::Ratio4x1, true); }

void TZnDPlacementForm::Button6Click() {
    // Refresh repaints the preview and hands the focus back to the setup dialog.
    PlayMedia();
    bringFocusFormToFront();
}

void TZnDPlacementForm::Button7Click() { bringFocusFormToFront(); }

void TZnDPlacementForm::bringFocusFormToFront() {
    if (!FocusForm) return;
    FocusForm->raise();
    FocusForm->activateWindow();
}

void TZnDPlacementForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kNavy);
    // A navy border, then a teal preview inset by kPreviewBorder_px. The text line shows the
    // screen name and the window's size and position, e.g. "PlayField  1920 x 1080 at 0, 0".
    const QRect preview = rect().adjusted(kPreviewBorder_px, kPreviewBorder_px, -kPreviewBorder_px, -kPreviewBorder_px);
    painter.fillRect(preview, kTeal);
    QFont f = font();
    f.setPixelSize(kPreviewText_px);
    painter.setFont(f);
    painter.setPen(Qt::white);
    const QRect r = windowRectPx();
    painter.drawText(preview.adjusted(8, 4, -8, 0), Qt::AlignTop | Qt::AlignLeft,
                     QStringLiteral("%1  %2 x %3 at %4, %5").arg(ZndDispName.trimmed()).arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()));
    // The bar along the bottom edge.
    const QRect bar(preview.left(), preview.bottom() - kBarText_px - 6, preview.width(), kBarText_px + 6);
    // The bar is 35 px tall, the text size plus 6, and ends just above the preview's last row.
    painter.fillRect(bar, kNavy);
    f.setPixelSize(kBarText_px);
    painter.setFont(f);
    painter.drawText(bar, Qt::AlignCenter, QStringLiteral("USE MOUSE TO CLICK AND DRAG/RESIZE THIS WINDOW"));
}

// ---------------------------------------------------------------- mouse: move and resize

void TZnDPlacementForm::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void TZnDPlacementForm::updateCursor(const QPoint& pos) {
    const GrabbedEdges e = HitBorder(pos, size(), kResizeBorder_px);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if ((e.left && e.top) || (e.right && e.bottom)) shape = Qt::SizeFDiagCursor;
    else if ((e.right && e.top) || (e.left && e.bottom)) shape = Qt::SizeBDiagCursor;
    else if (e.left || e.right) shape = Qt::SizeHorCursor;
    else if (e.top || e.bottom) shape = Qt::SizeVerCursor;
    setCursor(shape);
}

void TZnDPlacementForm::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Only the left and middle buttons start a drag, but the event is accepted for every button.
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) return;
    pressed_ = true;
    // The grabbed edges, press point and starting rectangle are kept so each move is computed
    // afresh from the press rather than step by step.
    grabbed_ = HitBorder(event->position().toPoint(), size(), kResizeBorder_px);
    pressGlobal_px_ = event->globalPosition().toPoint();
    pressRect_px_ = windowRectPx();
}

void TZnDPlacementForm::mouseMoveEvent(QMouseEvent* event) {
    // Without a press, the mouse only updates the cursor shape; this relies on the mouse tracking
    // set in the constructor.
    if (!pressed_) {
        updateCursor(event->position().toPoint());
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - pressGlobal_px_;
    // Grabbed edges resize the window, keeping the opposite edges still and the size at least
    // kMinSize_px. A press inside the border band moves the whole window.
    if (grabbed_.any())
        setWindowRectPx(DragEdges(pressRect_px_, grabbed_, delta, kMinSize_px));
    else
        setWindowRectPx(pressRect_px_.translated(delta));
}

// The end of a move or resize: the window is kept inside its monitor and the preview redrawn.
void TZnDPlacementForm::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release without a matching press, such as one from the right button, changes nothing.
    if (!pressed_) return;
    pressed_ = false;
    // The boundary rule runs here because a plain move never resizes, so resizeEvent alone would
    // leave a dragged window off its monitor.
    FormResize();
    PlayMedia();
    emit placed();
}

}  // namespace zindo::setup
