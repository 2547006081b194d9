// TSetupForm: the screen setup dialog. It lists the standard cabinet screens, edits the one
// selected through a placement window (TZnDPlacementForm) - position, size, state, rotation,
// aspect - and writes each screen's settings to "ZindoPlayer.ini" when the user switches
// screens or saves. Opening it switches the driver into configuration mode. Modal, on top,
// centred. Window (GUI) thread only; owns the placement window while it is open.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include "context/driver_context.h"
#include "setup/placement_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace zindo::setup {

// The aspect the fields give: each field as an integer, 16 (width) or 9 (height) when empty
// or not a number.
QSize AspectFromFields(const QString& wide, const QString& high);

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Zindo Player Displays");

    // ctx is the driver's context (modes, log, sound, current game); it must outlive the dialog.
    explicit TSetupForm(context::DriverContext& ctx, QWidget* parent = nullptr);
    ~TSetupForm() override;

    // The event handlers, callable as the controls call them.
    void FormActivate();
    void ScreenListBoxClick();
    void XposSpinChange();
    void YPosSpinChange();
    void WidthSpinChange();
    void HeightSpinChange();
    void StateComboChange();
    void RotComboChange();
    void ScaleBoxClick();
    void DebugBoxExit();
    void DisplayBoundryCBClick();
    void displaycomboChange();
    void RefreshButClick();
    void SaveButClick();
    void CloseButClick();
    void updateFormSettings();
    void refreshPlayer();

    int SetupScreenNumber() const { return setupScreenNumber_; }
    TZnDPlacementForm* Placement() const { return placement_; }

    // Closing (by "Exit Setup" or the window's close) hides the placement window; nothing is saved.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void buildControls();
    void layoutControls();
    void connectControls();
    void fillDisplayCombo();
    void setSpins(const QRect& r);
    void showCursor();
    void bringToFront();

    context::DriverContext& ctx_;
    QPointer<TZnDPlacementForm> placement_;
    int setupScreenNumber_ = 0;
    bool shownOnce_ = false;
    bool draggingDialog_ = false;
    QPoint dragOffset_px_;

    QListWidget* ScreenListBox = nullptr;
    QSpinBox* WidthSpin = nullptr;
    QSpinBox* HeightSpin = nullptr;
    QSpinBox* XposSpin = nullptr;
    QSpinBox* YPosSpin = nullptr;
    QComboBox* displaycombo = nullptr;
    QComboBox* StateCombo = nullptr;
    QComboBox* RotCombo = nullptr;
    QLineEdit* Aspect1 = nullptr;
    QLineEdit* Aspect2 = nullptr;
    QCheckBox* ScaleBox = nullptr;
    QSpinBox* VolumeSpin = nullptr;
    QComboBox* vOutput = nullptr;
    QCheckBox* DebugBox = nullptr;
    QCheckBox* DisplayBoundryCB = nullptr;
    QPushButton* RefreshBut = nullptr;
    QPushButton* SaveBut = nullptr;
    QPushButton* CloseBut = nullptr;
    QLabel* RomNamelbl = nullptr;
    QLabel* Label11 = nullptr;
};

}  // namespace zindo::setup
