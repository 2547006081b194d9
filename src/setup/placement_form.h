// TZnDPlacementForm: the window that stands for the screen being edited while the setup
// dialog is open. It is a screen window (settings, loading, saving, rotation come from
// TVLCForm) that shows a plain coloured preview instead of media, offers buttons for the
// usual placements, keeps itself inside its monitor (the boundary rule) and is moved and
// resized with the mouse by itself, so it works with and without a window manager.
// Window (GUI) thread only; owns its buttons.
#pragma once

#include <QPointer>
#include <QString>

#include "screens/screen_window.h"
#include "setup/placement_geometry.h"

class QPushButton;

namespace zindo::setup {

class TZnDPlacementForm : public screens::TVLCForm {
    Q_OBJECT
public:
    static constexpr int kFrameWidth_px = 4;                 // the window's frame
    static constexpr int kResizeBorder_px = 2 * kFrameWidth_px;  // the band a press resizes on
    static constexpr int kPreviewBorder_px = 10;             // the navy edge round the preview
    static constexpr int kMinSize_px = 10;

    explicit TZnDPlacementForm(context::DriverContext& ctx);

    // The preview instead of a media start: cursor shown, screen marked stopped for volume,
    // window shown in navy and repainted. Nothing is played.
    void PlayMedia() override;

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
    void layoutButtons();

    QList<QPushButton*> buttons_;
    bool pressed_ = false;
    GrabbedEdges grabbed_;
    QPoint pressGlobal_px_;
    QRect pressRect_px_;
    bool inBoundaryRule_ = false;
};

}  // namespace zindo::setup
