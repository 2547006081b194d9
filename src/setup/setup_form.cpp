/*
 * Builds the setup dialog and drives the placement window from it. After construction, FormCreate
 * fills the display list, and the first show (FormShow) creates the placement window, loads the
 * chosen screen's settings and starts the preview. From then on, each control writes into the
 * placement window or its ScreenPlacement, and the window's placed signal feeds the spins back.
 * Choosing another screen in the list saves the one left before loading the next. Every handler
 * first checks placement_, which is null until the first show and after the window is deleted.
 */
#include "setup/setup_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

#include "setup/desktop_monitors.h"

namespace zindo::setup {

namespace {

// The screens in index order: the list index is the screen number.
const char* const kScreenNames[] = {"Topper",  "DMD (4:1 slim)", "BackGlass ", "PlayField", "Music",   "Apron/FullDMD",
                                    "Game Select", "Loading",    "Other2",     "GameInfo",  "GameHelp"};
// The index into kStates is the ScreenState value, and the index into kRotations is the rotation
// divided by 90.
const char* const kStates[] = {"Show Always(On)", "Show PopUp (hide paused))", "Hide Always (sound only)", "Off (disable)"};
const char* const kRotations[] = {"None (default)", "90", "180", "270"};
constexpr int kClientWidth_px = 768;
constexpr int kClientHeight_px = 403;
// The bound of the position and size spins in either direction.
constexpr int kCoordLimit_px = 99999;

QStringList Texts(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out.append(QString::fromUtf8(s));
    return out;
}

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    s->setKeyboardTracking(false);  // the window follows a typed number once it is complete
    return s;
}

QComboBox* DropDown(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

// A field that is empty or not a number gives fallback; AspectFromFields uses 16 and 9.
int FieldNumber(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

QSize AspectFromFields(const QString& wide, const QString& high) { return QSize(FieldNumber(wide, 16), FieldNumber(high, 9)); }

TSetupForm::TSetupForm(context::DriverContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Modal to its parent only: the placement window (a window of its own) keeps taking the
    // mouse while the dialog waits.
    setWindowModality(Qt::WindowModal);
    buildControls();
    resize(kClientWidth_px, kClientHeight_px);
    // Centres the dialog on the primary monitor; without one, it stays where Qt puts it.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        move(primary->geometry().center() - QPoint(kClientWidth_px / 2, kClientHeight_px / 2));
    FormCreate();
}

// The placement window has no parent, so the dialog deletes it. The QPointer is null if the window
// was already closed and deleted, which makes this a delete of nullptr.
TSetupForm::~TSetupForm() { delete placement_.data(); }

void TSetupForm::buildControls() {
    ScreenListBox = new QListWidget(this);
    ScreenListBox->setObjectName(QStringLiteral("ScreenListBox"));
    QFont listFont = ScreenListBox->font();
    listFont.setPixelSize(19);
    ScreenListBox->setFont(listFont);
    // The row of an item is the screen number the placement window loads.
    for (const char* name : kScreenNames) ScreenListBox->addItem(QString::fromUtf8(name));

    WidthSpin = Spin(this, "WidthSpin", 10, kCoordLimit_px, 100);
    HeightSpin = Spin(this, "HeightSpin", 10, kCoordLimit_px, 100);
    // The spins accept negative values, but the X and Y handlers put them back to 0.
    XposSpin = Spin(this, "XposSpin", -kCoordLimit_px, kCoordLimit_px, 0);
    YPosSpin = Spin(this, "YPosSpin", -kCoordLimit_px, kCoordLimit_px, 0);
    VolumeSpin = Spin(this, "VolumeSpin", 0, 100, 100);
    displaycombo = DropDown(this, "displaycombo", {});
    displaycombo->setPlaceholderText(QStringLiteral("Display #"));
    StateCombo = DropDown(this, "StateCombo", Texts({kStates[0], kStates[1], kStates[2], kStates[3]}));
    RotCombo = DropDown(this, "RotCombo", Texts({kRotations[0], kRotations[1], kRotations[2], kRotations[3]}));
    vOutput = DropDown(this, "vOutput", Texts({"Software Renderer", "OpenGL GPU Accerlated"}));
    Aspect1 = new QLineEdit(this);
    Aspect1->setObjectName(QStringLiteral("Aspect1"));
    Aspect2 = new QLineEdit(this);
    Aspect2->setObjectName(QStringLiteral("Aspect2"));
    // Each aspect field holds at most four characters under the mask.
    for (QLineEdit* e : {Aspect1, Aspect2}) e->setInputMask(QStringLiteral("####;_"));
    ScaleBox = new QCheckBox(QStringLiteral("Scale Video to Screen Size"), this);
    ScaleBox->setObjectName(QStringLiteral("ScaleBox"));
    DebugBox = new QCheckBox(QStringLiteral("Debug Messages"), this);
    DebugBox->setObjectName(QStringLiteral("DebugBox"));
    DisplayBoundryCB = new QCheckBox(QStringLiteral("Enforce Display Boundries"), this);
    DisplayBoundryCB->setObjectName(QStringLiteral("DisplayBoundryCB"));
    // Checked to match the placement window's enforcemonitor, which starts true.
    DisplayBoundryCB->setChecked(true);
    RefreshBut = new QPushButton(QStringLiteral("Refresh Video/Aspect"), this);
    RefreshBut->setObjectName(QStringLiteral("RefreshBut"));
    SaveBut = new QPushButton(QStringLiteral("Save Settings"), this);
    SaveBut->setObjectName(QStringLiteral("SaveBut"));
    CloseBut = new QPushButton(QStringLiteral("Exit Setup"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    RomNamelbl = new QLabel(this);
    RomNamelbl->setObjectName(QStringLiteral("RomNamelbl"));
    RomNamelbl->setStyleSheet(QStringLiteral("color: red; font-size: 24px;"));
    Label11 = new QLabel(QStringLiteral("Note!!  Settings auto-saved when changing screens!!"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Kept for the settings they carry; the dialog does not show them.
    for (QWidget* w : std::initializer_list<QWidget*>{Aspect1, Aspect2, ScaleBox, VolumeSpin, vOutput, DebugBox}) w->hide();

    layoutControls();
    connectControls();
}

void TSetupForm::layoutControls() {
    auto* grid = new QGridLayout;
    int row = 0;
    auto labelled = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    labelled("Screen Xpos", XposSpin);
    labelled("Screen Ypos", YPosSpin);
    labelled("width", WidthSpin);
    labelled("height", HeightSpin);
    labelled("Move ZnD to", displaycombo);
    labelled("Default State", StateCombo);
    labelled("Rotation", RotCombo);
    grid->addWidget(DisplayBoundryCB, row++, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RefreshBut, SaveBut, CloseBut}) buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(RomNamelbl);
    right->addLayout(grid);
    right->addStretch(1);
    right->addWidget(Label11);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addWidget(ScreenListBox, 1);
    top->addLayout(right, 1);

}

void TSetupForm::connectControls() {
    // The spins react to valueChanged, which setValue from code also fires, so code that only
    // shows values blocks their signals. The combos use activated, which only user choices fire.
    connect(ScreenListBox, &QListWidget::currentRowChanged, this, [this] { ScreenListBoxClick(); });
    connect(XposSpin, &QSpinBox::valueChanged, this, [this] { XposSpinChange(); });
    connect(YPosSpin, &QSpinBox::valueChanged, this, [this] { YPosSpinChange(); });
    connect(WidthSpin, &QSpinBox::valueChanged, this, [this] { WidthSpinChange(); });
    connect(HeightSpin, &QSpinBox::valueChanged, this, [this] { HeightSpinChange(); });
    connect(StateCombo, &QComboBox::activated, this, [this] { StateComboChange(); });
    connect(RotCombo, &QComboBox::activated, this, [this] { RotComboChange(); });
    connect(ScaleBox, &QCheckBox::toggled, this, [this] { ScaleBoxClick(); });
    connect(DebugBox, &QCheckBox::toggled, this, [this] { DebugBoxExit(); });
    connect(DisplayBoundryCB, &QCheckBox::toggled, this, [this] { DisplayBoundryCBClick(); });
    connect(displaycombo, &QComboBox::activated, this, [this] { displaycomboChange(); });
    connect(RefreshBut, &QPushButton::clicked, this, [this] { RefreshButClick(); });
    connect(SaveBut, &QPushButton::clicked, this, [this] { SaveButClick(); });
    connect(CloseBut, &QPushButton::clicked, this, [this] { CloseButClick(); });
    // Monitors added or removed while the dialog is open: the list follows.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { fillDisplayCombo(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { fillDisplayCombo(); });
}

void TSetupForm::FormCreate() {
    ctx_.modes.ConfigMode = true;
    fillDisplayCombo();
    const QSignalBlocker quiet(ScreenListBox);  // the placement window comes with the first show
    ScreenListBox->setCurrentRow(0);
}

void TSetupForm::fillDisplayCombo() {
    const QSignalBlocker quiet(displaycombo);
    displaycombo->clear();
    const QList<QRect> monitors = DesktopMonitors();
    for (int n = 1; n <= monitors.size(); ++n) displaycombo->addItem(QStringLiteral("Display # ") + QString::number(n));
    // With no display selected, the placeholder shows, and picking any display, even the first,
    // counts as an activation.
    displaycombo->setCurrentIndex(-1);
}

void TSetupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on the first show only; later shows keep the placement window already made.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

void TSetupForm::FormShow() {
    ctx_.modes.ConfigMode = true;
    // The placement window is made here, not in the constructor, so it exists only once the dialog
    // has been shown.
    placement_ = new TZnDPlacementForm(ctx_);
    // The spins follow the window when the user places it there.
    connect(placement_, &TZnDPlacementForm::placed, this, [this] { setSpins(placement_->windowRectPx()); });
    const QString root = ctx_.modes.CurrentGameName;
    // Without a current game, InitRoot is not called and the name label is hidden.
    if (!root.isEmpty()) {
        placement_->InitRoot(root);
        RomNamelbl->setText(root);
        RomNamelbl->show();
    } else {
        RomNamelbl->hide();
    }
    // The screen number and name are set before loadINISettings, which reads that screen's
    // section.
    placement_->setScreenNumber(setupScreenNumber_);
    placement_->ZndDispName = ScreenListBox->item(setupScreenNumber_)->text();
    placement_->loadINISettings();
    updateFormSettings();
    placement_->FocusForm = this;
    // The placement window goes behind and the dialog takes activation. ScreenListBoxClick on the
    // unchanged row then shows the preview and applies the boundary checkbox.
    placement_->lower();
    activateWindow();
    ScreenListBoxClick();
    showCursor();
}

void TSetupForm::updateFormSettings() {
    if (!placement_) return;
    const screens::ScreenPlacement& placement = placement_->screenPlacement();
    setupScreenNumber_ = placement_->ScreenNumber();
    // Signals are blocked so showing the loaded values does not run the handlers that would write
    // them straight back.
    const QSignalBlocker b1(StateCombo), b2(ScaleBox), b3(DebugBox), b4(RotCombo), b5(VolumeSpin);
    Aspect1->setText(QString::number(placement.AspectWide));
    Aspect2->setText(QString::number(placement.AspectHigh));
    setSpins(placement_->windowRectPx());
    VolumeSpin->setValue(TZnDPlacementForm::kDefaultVolume);
    // A stored state outside the list leaves no item selected; the value in the placement stays as
    // it was until the user picks one.
    StateCombo->setCurrentIndex(placement.ScreenState >= 0 && placement.ScreenState < StateCombo->count() ? placement.ScreenState : -1);
    ScaleBox->setChecked(placement.FitToWindow);
    DebugBox->setChecked(placement.debugMode == 1);
    const int rotation = placement.curRotation / 90;
    // Only 0, 90, 180 and 270 select an item; 45 or 360, for example, show no selection.
    RotCombo->setCurrentIndex(placement.curRotation % 90 == 0 && rotation >= 0 && rotation < RotCombo->count() ? rotation : -1);
}

// The spins show a rectangle without moving the window again.
void TSetupForm::setSpins(const QRect& r) {
    const QSignalBlocker b1(XposSpin), b2(YPosSpin), b3(WidthSpin), b4(HeightSpin);
    XposSpin->setValue(r.x());
    YPosSpin->setValue(r.y());
    WidthSpin->setValue(r.width());
    HeightSpin->setValue(r.height());
}

void TSetupForm::FormActivate() {
    showCursor();
    if (placement_) {
        // The boundary rule runs first so the spins show the rectangle after any clipping, which
        // the spin handlers never read back.
        placement_->FormResize();
        setSpins(placement_->windowRectPx());
    }
    bringToFront();
}

void TSetupForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Runs every time the dialog becomes active, not just the first time.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && placement_) FormActivate();
}

void TSetupForm::ScreenListBoxClick() {
    const int i = ScreenListBox->currentRow();
    if (i < 0 || !placement_) return;
    if (i != setupScreenNumber_) {
        // Switching screens saves the one left.
        FormActivate();
        refreshPlayer();
        placement_->saveINISettings();
        // Turned off while the next screen loads, so the resize that loading makes does not clip
        // its stored rectangle; the checkbox's value is restored below.
        placement_->enforcemonitor = false;
        placement_->ZndDispName = ScreenListBox->item(i)->text();
        placement_->setScreenNumber(i);
        placement_->loadINISettings();
        placement_->FocusForm = this;
        updateFormSettings();
    }
    refreshPlayer();
    placement_->playtest();
    // The rule is restored here but runs only at the next resize or dialog activation.
    placement_->enforcemonitor = DisplayBoundryCB->isChecked();
    bringToFront();
    showCursor();
}

void TSetupForm::XposSpinChange() {
    // Only this handler and the Y handler clamp to 0; width and height rely on the spin minimum of
    // 10.
    if (XposSpin->value() < 0) {
        XposSpin->setValue(0);  // runs this handler again with 0
        return;
    }
    if (!placement_) return;
    QRect r = placement_->windowRectPx();
    r.moveLeft(XposSpin->value());
    placement_->setWindowRectPx(r);
}

void TSetupForm::YPosSpinChange() {
    if (YPosSpin->value() < 0) {
        YPosSpin->setValue(0);
        return;
    }
    if (!placement_) return;
    QRect r = placement_->windowRectPx();
    r.moveTop(YPosSpin->value());
    placement_->setWindowRectPx(r);
}

void TSetupForm::WidthSpinChange() {
    if (!placement_) return;
    QRect r = placement_->windowRectPx();
    // setWidth keeps the left edge. The resize runs the boundary rule, which may clip the window
    // while the spin keeps the typed value until the dialog is next activated.
    r.setWidth(WidthSpin->value());
    placement_->setWindowRectPx(r);
}

void TSetupForm::HeightSpinChange() {
    if (!placement_) return;
    QRect r = placement_->windowRectPx();
    r.setHeight(HeightSpin->value());
    placement_->setWindowRectPx(r);
}

void TSetupForm::StateComboChange() {
    // The choice is written into the screen's placement; nothing is saved here.
    if (placement_ && StateCombo->currentIndex() >= 0) placement_->screenPlacement().ScreenState = StateCombo->currentIndex();
}

void TSetupForm::RotComboChange() {
    // Index 0 to 3 becomes 0, 90, 180 or 270 degrees.
    if (placement_ && RotCombo->currentIndex() >= 0) placement_->screenPlacement().curRotation = RotCombo->currentIndex() * 90;
}

void TSetupForm::ScaleBoxClick() {
    if (placement_) placement_->screenPlacement().FitToWindow = ScaleBox->isChecked();
}

void TSetupForm::DebugBoxExit() {
    if (placement_) placement_->screenPlacement().debugMode = DebugBox->isChecked() ? 1 : 0;
}

void TSetupForm::DisplayBoundryCBClick() {
    if (placement_) placement_->enforcemonitor = DisplayBoundryCB->isChecked();
}

void TSetupForm::displaycomboChange() {
    // The combo's index matches this list because fillDisplayCombo builds the combo from the same
    // function; the range check still guards the lookup.
    const QList<QRect> monitors = DesktopMonitors();
    const int i = displaycombo->currentIndex();
    if (!placement_ || i < 0 || i >= monitors.size()) return;
    setSpins(monitors[i]);
    // The window takes the whole monitor, so the boundary rule, run through resizeEvent, finds it
    // already inside.
    placement_->setWindowRectPx(monitors[i]);
    placement_->update();
    placement_->PlayMedia();
}

void TSetupForm::refreshPlayer() {
    if (!placement_) return;
    // With scaling on, the stored aspect is left alone; with it off, empty fields become 16:9.
    if (!ScaleBox->isChecked()) {
        // What the fields say is what a save writes.
        const QSize aspect = AspectFromFields(Aspect1->text(), Aspect2->text());
        placement_->screenPlacement().AspectWide = aspect.width();
        placement_->screenPlacement().AspectHigh = aspect.height();
    }
    // The placement window goes behind the dialog afterwards.
    placement_->lower();
}

void TSetupForm::RefreshButClick() {
    if (!placement_) return;
    refreshPlayer();
    placement_->playtest();
    show();
}

void TSetupForm::SaveButClick() {
    refreshPlayer();
    if (!placement_) return;
    // FormActivate applies the boundary rule and refreshes the spins before the rectangle is
    // written.
    FormActivate();
    placement_->saveINISettings();
    bringToFront();
}

void TSetupForm::CloseButClick() { done(QDialog::Accepted); }

void TSetupForm::done(int result) {
    // Closing hides the placement window; the dialog's destructor deletes it.
    if (placement_) placement_->hide();
    QDialog::done(result);
}

// Clearing the dialog's own cursor restores the parent's cursor or the default.
void TSetupForm::showCursor() { unsetCursor(); }

void TSetupForm::bringToFront() {
    raise();
    activateWindow();
}

// Pressing on the dialog's background drags the dialog.
void TSetupForm::mousePressEvent(QMouseEvent* event) {
    // Only the left button drags; other buttons go to QDialog as usual.
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    draggingDialog_ = true;
    // The offset from the dialog's top-left corner is kept so the dialog does not jump under the
    // pointer.
    dragOffset_px_ = event->globalPosition().toPoint() - pos();
}

void TSetupForm::mouseMoveEvent(QMouseEvent* event) {
    if (draggingDialog_) move(event->globalPosition().toPoint() - dragOffset_px_);
}

void TSetupForm::mouseReleaseEvent(QMouseEvent*) { draggingDialog_ = false; }

}  // namespace zindo::setup
