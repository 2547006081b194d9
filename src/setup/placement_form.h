// TZnDPlacementForm: the window that stands for the screen being edited while the setup
// dialog is open. A plain borderless window holding the screen's ScreenPlacement (read from
// and written to the screen's settings section) - no media player, no video area: it draws a
// coloured preview itself, offers buttons for the usual placements, keeps itself inside its
// monitor (the boundary rule) and is moved and resized with the mouse by itself, so it works
// with and without a window manager.
// Window (GUI) thread only; owns its buttons.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "screens/screen_settings.h"
#include "setup/placement_geometry.h"

class QPushButton;

namespace zindo::context {
class DriverContext;
}

namespace zindo::setup {

class TZnDPlacementForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameWidth_px = 4;                 // the window's frame
    static constexpr int kResizeBorder_px = 2 * kFrameWidth_px;  // the band a press resizes on
    static constexpr int kPreviewBorder_px = 10;             // the navy edge round the preview
    static constexpr int kMinSize_px = 10;
    // What a save writes as the screen's "volume": the default volume of a screen window, which
    // the setup neither plays with nor changes.
    static constexpr int kDefaultVolume = 100;

    // ctx is the driver's context (modes, log); it must outlive the window.
    explicit TZnDPlacementForm(context::DriverContext& ctx);

    // --- the placement and its settings section ---
    int ScreenNumber() const { return placement_.screenNumber(); }
    void setScreenNumber(int n);
    // The game's media folder: the game's copy of the settings file is used when it has one.
    void InitRoot(const QString& rootDir);
    // Reads the screen's placement and puts the window there (onto a monitor if it lies off
    // every one); the process keys (first run, mouse switch) go to the driver's modes.
    void loadINISettings();
    // Writes the screen's section with the window's current rectangle.
    bool saveINISettings();
    screens::ScreenPlacement& screenPlacement() { return placement_; }
    const screens::ScreenPlacement& screenPlacement() const { return placement_; }

    // Places the window in desktop device pixels (kept inside the X11 range).
    void setWindowRectPx(const QRect& r);
    QRect windowRectPx() const { return geometry(); }

    // The preview: cursor shown, window shown and repainted. Nothing is played.
    void PlayMedia();
    // The setup's test playback: configuration mode on and the preview shown (the window plays
    // no test clip: the preview stands for it).
    void playtest();

    // The boundary rule (also run on every resize): only when enforcemonitor is set.
    void FormResize();

    void Button1Click();  // "^  Full  v"
    void Button2Click();  // "<- FULL ->"
    void Button3Click();  // "^ Center v"
    void Button4Click();  // "Full Screen"
    void Button5Click();  // "<- Center ->"
    void Button6Click();  // "Refresh Video"
    void Button7Click();  // "Show Select"
    void Button8Click();  // "<- Ratio 16:9 ->"
    void Button9Click();  // "<- Ratio 4:1 ->"

    // The monitor the window belongs to (the one holding its centre, else the nearest).
    QRect Monitor() const;

    bool enforcemonitor = true;
    QString ZndDispName;
    QPointer<QWidget> FocusForm;  // the setup dialog

signals:
    // The user placed the window (a button, or the end of a mouse move or resize).
    void placed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // No pop-up menu: the setup is already open.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void place(Placement how, bool preview);
    void bringFocusFormToFront();
    void updateCursor(const QPoint& pos);
    QPushButton* addButton(const char* name, const QString& caption, void (TZnDPlacementForm::*click)());

    context::DriverContext& ctx_;
    screens::ScreenPlacement placement_;
    QList<QPushButton*> buttons_;
    bool pressed_ = false;
    GrabbedEdges grabbed_;
    QPoint pressGlobal_px_;
    QRect pressRect_px_;
    bool inBoundaryRule_ = false;
};

}  // namespace zindo::setup
