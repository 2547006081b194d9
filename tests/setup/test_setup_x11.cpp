// The setup dialog and its placement window on an Xvfb of the test's own, split into two RandR
// monitors (left and right, 960 x 1080 each), driven through the widgets as a user would:
// switching screens saves, "Exit Setup" does not, the aspect fields, the spins, the display
// list, the placement buttons, mouse resizing and moving with xdotool, monitors coming and
// going; then the real driver opens a screen where the dialog saved it, and "/config" shows
// the dialog and the placement window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "common/clock.h"
#include "common/ini.h"
#include "context/driver_context.h"
#include "platform/endpoint.h"
#include "screens/screen_window.h"
#include "setup/setup_form.h"
#include "../support/desktop_session.h"

using namespace zindo;
using namespace zindo::testing;

namespace {

std::unique_ptr<PrivateXServer> g_desktop;
QString g_home;  // ZINDO_HOME of the whole program (the program folder is read once)

const QRect kLeft(0, 0, 960, 1080);
const QRect kRight(960, 0, 960, 1080);

bool xrandr(const QStringList& args) { return RunOnDisplay(g_desktop->display(), "xrandr", args).has_value(); }

// The window as the X server has it.
QRect XRect(QWidget* w) {
    const auto info = FindXWindowById(g_desktop->display(), w->winId());
    return info ? info->rect : QRect();
}

void writeIni(const QByteArray& text) {
    QFile f(g_home + "/ZindoPlayer.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

int iniValue(const QString& section, const QString& key) {
    return common::IniFile(g_home + "/ZindoPlayer.ini").ReadInteger(section, key, -12345);
}

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_desktop || g_desktop->display().isEmpty()) GTEST_SKIP() << "no private Xvfb";
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "two RandR monitors";
        writeIni("[INFO2]\r\nScreenXPos=100\r\nScreenYPos=50\r\nScreenWidth=400\r\nScreenHeight=300\r\n"
                 "fitToWindow=0\r\nAspectWide=4\r\nAspectHigh=3\r\n"
                 "[INFO5]\r\nScreenXPos=1000\r\nScreenYPos=500\r\nScreenWidth=320\r\nScreenHeight=200\r\n");
        dialog_ = std::make_unique<setup::TSetupForm>(ctx_);
        dialog_->show();
        ASSERT_NE(dialog_->Placement(), nullptr);
    }
    void TearDown() override {
        dialog_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ctx_.modes.ConfigMode = false;
    }
    template <typename W>
    W* child(const char* name) {
        W* w = dialog_->findChild<W*>(name);
        if (!w && dialog_->Placement()) w = dialog_->Placement()->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSpinBox* spin(const char* name) { return child<QSpinBox>(name); }
    QRect spins() {
        return QRect(spin("XposSpin")->value(), spin("YPosSpin")->value(), spin("WidthSpin")->value(),
                     spin("HeightSpin")->value());
    }
    void select(int screen) { child<QListWidget>("ScreenListBox")->setCurrentRow(screen); }
    setup::TZnDPlacementForm* placement() { return dialog_->Placement(); }
    // The placement window reaches that rectangle on the X server.
    bool placedAt(const QRect& r) {
        return WaitFor([&] { return XRect(placement()) == r; }, 10000);
    }

    common::ManualClock clock_;
    context::DriverContext ctx_{clock_};
    std::unique_ptr<setup::TSetupForm> dialog_;
};

TEST_F(SetupDialog, OpensInConfigurationModeOnTopWithTheDisplaysListed) {
    EXPECT_TRUE(ctx_.modes.ConfigMode);
    EXPECT_EQ(dialog_->windowTitle(), "Zindo Player Displays");
    EXPECT_TRUE(dialog_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto* list = child<QListWidget>("ScreenListBox");
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->item(1)->text(), "DMD (4:1 slim)");
    EXPECT_EQ(list->item(2)->text(), "BackGlass ");
    EXPECT_EQ(list->item(10)->text(), "GameHelp");
    auto* displays = child<QComboBox>("displaycombo");
    ASSERT_EQ(displays->count(), 2);
    EXPECT_EQ(displays->itemText(0), "Display # 1");
    EXPECT_EQ(displays->itemText(1), "Display # 2");
    EXPECT_TRUE(WaitFor([&] { return placement()->isVisible(); }));
    EXPECT_FALSE(child<QLabel>("RomNamelbl")->isVisible()) << "no game set";
}

TEST_F(SetupDialog, SwitchingFromScreen2To5SavesScreen2AndShowsScreen5) {
    select(2);
    EXPECT_EQ(dialog_->SetupScreenNumber(), 2);
    EXPECT_EQ(spins(), QRect(100, 50, 400, 300));
    EXPECT_TRUE(placedAt(QRect(100, 50, 400, 300)));
    spin("XposSpin")->setValue(200);
    spin("WidthSpin")->setValue(500);
    EXPECT_EQ(iniValue("INFO2", "ScreenXPos"), 100) << "not saved before the switch";

    select(5);
    EXPECT_EQ(iniValue("INFO2", "ScreenXPos"), 200);
    EXPECT_EQ(iniValue("INFO2", "ScreenWidth"), 500);
    EXPECT_EQ(iniValue("INFO2", "FirstRun"), 0);
    EXPECT_EQ(dialog_->SetupScreenNumber(), 5);
    EXPECT_EQ(spins(), QRect(1000, 500, 320, 200));
    EXPECT_TRUE(placedAt(QRect(1000, 500, 320, 200)));
    EXPECT_EQ(placement()->ZndDispName, "Apron/FullDMD");
}

TEST_F(SetupDialog, ExitSetupAfterAMoveDoesNotSaveIt) {
    select(2);
    spin("XposSpin")->setValue(300);
    EXPECT_TRUE(placedAt(QRect(300, 50, 400, 300)));
    child<QPushButton>("CloseBut")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_FALSE(placement()->isVisible());
    EXPECT_EQ(iniValue("INFO2", "ScreenXPos"), 100);
}

TEST_F(SetupDialog, EmptyAspectFieldsSave16By9) {
    select(2);
    EXPECT_EQ(child<QLineEdit>("Aspect1")->text(), "4");
    EXPECT_EQ(child<QLineEdit>("Aspect2")->text(), "3");
    child<QLineEdit>("Aspect1")->clear();
    child<QLineEdit>("Aspect2")->clear();
    child<QPushButton>("SaveBut")->click();
    EXPECT_EQ(iniValue("INFO2", "AspectWide"), 16);
    EXPECT_EQ(iniValue("INFO2", "AspectHigh"), 9);
}

TEST_F(SetupDialog, NegativeXIsSetBackToZeroAndBadTypingIsRefused) {
    select(2);
    spin("XposSpin")->setValue(-5);
    EXPECT_EQ(spin("XposSpin")->value(), 0);
    EXPECT_TRUE(placedAt(QRect(0, 50, 400, 300)));
    for (const char* typed : {"abc", "1000000000000", "-"}) {
        spin("WidthSpin")->findChild<QLineEdit*>()->setText(typed);  // typed into the box
        spin("WidthSpin")->interpretText();
        EXPECT_EQ(spin("WidthSpin")->value(), 400) << typed;
    }
    EXPECT_EQ(XRect(placement()).size(), QSize(400, 300));
}

TEST_F(SetupDialog, TheSecondDisplayEntryPlacesTheWindowExactlyOnTheSecondMonitor) {
    select(2);
    auto* displays = child<QComboBox>("displaycombo");
    displays->setCurrentIndex(1);
    emit displays->activated(1);
    EXPECT_EQ(spins(), kRight);
    EXPECT_TRUE(placedAt(kRight));
}

TEST_F(SetupDialog, PlacementButtonsOnTheMonitorOfTheWindow) {
    select(5);  // 1000,500 320 x 200 on the right monitor
    child<QPushButton>("Button5")->click();  // "<- Center ->"
    EXPECT_TRUE(placedAt(QRect(960 + (960 - 320) / 2, 500, 320, 200)));
    child<QPushButton>("Button3")->click();  // "^ Center v"
    EXPECT_TRUE(placedAt(QRect(1280, (1080 - 200) / 2, 320, 200)));
    child<QPushButton>("Button4")->click();  // "Full Screen"
    EXPECT_TRUE(placedAt(kRight));

    // A window 1280 wide spans both monitors: only with the boundary rule off.
    child<QCheckBox>("DisplayBoundryCB")->setChecked(false);
    placement()->setWindowRectPx(QRect(100, 100, 1280, 500));
    child<QPushButton>("Button9")->click();  // "<- Ratio 4:1 ->"
    EXPECT_TRUE(placedAt(QRect(100, 100, 1280, 320)));
    child<QPushButton>("Button8")->click();  // "<- Ratio 16:9 ->"
    EXPECT_TRUE(placedAt(QRect(100, 100, 1280, 720)));

    // With the rule on again, the window is kept to the monitor holding its centre.
    child<QCheckBox>("DisplayBoundryCB")->setChecked(true);
    dialog_->FormActivate();
    EXPECT_TRUE(placedAt(QRect(100, 100, 860, 720)));
    EXPECT_EQ(spins(), QRect(100, 100, 860, 720));
}

// The real mouse on the X server: a press on the border resizes, a press inside moves, and a
// window dragged half onto the other monitor snaps inside when the button is released.
TEST_F(SetupDialog, MouseResizesOnTheBorderAndMovesInside) {
    dialog_->move(1200, 600);  // out of the way of the mouse
    select(2);
    ASSERT_TRUE(placedAt(QRect(100, 50, 400, 300)));
    auto drag = [&](QPoint from, QPoint to) {
        return RunOnDisplay(g_desktop->display(), "xdotool",
                            {"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2",
                             "mousedown", "1", "sleep", "0.2", "mousemove", QString::number((from.x() + to.x()) / 2),
                             QString::number((from.y() + to.y()) / 2), "sleep", "0.2", "mousemove", QString::number(to.x()),
                             QString::number(to.y()), "sleep", "0.2", "mouseup", "1", "sleep", "0.2"})
            .has_value();
    };
    ASSERT_TRUE(drag(QPoint(100 + 400 - 3, 50 + 300 - 3), QPoint(100 + 400 - 3 + 50, 50 + 300 - 3 + 40)));
    EXPECT_TRUE(placedAt(QRect(100, 50, 450, 340))) << "the bottom-right corner";
    ASSERT_TRUE(drag(QPoint(100 + 12, 50 + 12), QPoint(100 + 12 + 30, 50 + 12 + 20)));
    EXPECT_TRUE(placedAt(QRect(130, 70, 450, 340))) << "moved";
    ASSERT_TRUE(drag(QPoint(130 + 12, 70 + 12), QPoint(130 + 12 + 700, 70 + 12)));
    EXPECT_TRUE(placedAt(QRect(960, 70, 450, 340))) << "centre on the right monitor: moved inside it";
    EXPECT_EQ(spins(), QRect(960, 70, 450, 340)) << "the dialog shows where the window is";
}

// A settings file of 100,000 sections (about 14.5 MB): switching screens back and forth parses
// it once, and the saves keep every section.
TEST_F(SetupDialog, ALargeSettingsFileIsParsedOncePerChangeAndKeptWhole) {
    QByteArray text;
    constexpr int kSections = 100000;
    text.reserve(15 * 1024 * 1024);
    for (int i = 0; i < kSections; ++i)
        text += "[Table" + QByteArray::number(i) + "]\r\nRomName=SomeTableRom" + QByteArray::number(i) +
                "\r\nDescription=A table that other tools keep in the same file\r\nPlays=42\r\n";
    text += "[INFO2]\r\nScreenXPos=100\r\nScreenYPos=50\r\nScreenWidth=400\r\nScreenHeight=300\r\n"
            "[INFO5]\r\nScreenXPos=1000\r\nScreenYPos=500\r\nScreenWidth=320\r\nScreenHeight=200\r\n";
    writeIni(text);
    {
        QFile f(g_home + "/ZindoPlayer.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    const uint64_t before = common::IniFileCache::Shared().ParseCount();
    QElapsedTimer t;
    t.start();
    select(2);
    EXPECT_EQ(spins(), QRect(100, 50, 400, 300));
    spin("XposSpin")->setValue(200);
    select(5);
    EXPECT_EQ(spins(), QRect(1000, 500, 320, 200));
    select(2);
    EXPECT_EQ(spins(), QRect(200, 50, 400, 300));
    select(5);
    std::printf("three switches of screen with a %lld-byte settings file: %lld ms\n", static_cast<long long>(text.size()),
                static_cast<long long>(t.elapsed()));
    EXPECT_EQ(common::IniFileCache::Shared().ParseCount() - before, 1u) << "parsed once for every read and write";
    const common::IniFile ini(g_home + "/ZindoPlayer.ini");
    EXPECT_EQ(ini.ReadSections().size(), kSections + 3) << "the tables, INFO2, INFO5 and INFO (screen 0, left first)";
    EXPECT_EQ(ini.ReadString("Table99999", "RomName", ""), "SomeTableRom99999");
    EXPECT_EQ(ini.ReadInteger("INFO2", "ScreenXPos", -1), 200);
}

// The placement window draws its preview itself: it is no screen window and holds nothing but
// its buttons (no video area, no panel, no player), with a test clip in the data folder too.
TEST_F(SetupDialog, ThePlacementWindowHoldsNoMediaPlayer) {
    {
        QFile clip(g_home + "/ZindoPlayer.mp4");
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
        clip.write("not a video: nothing may try to play it");
    }
    select(2);
    child<QPushButton>("RefreshBut")->click();
    EXPECT_TRUE(WaitFor([&] { return placement()->isVisible(); }));
    EXPECT_EQ(qobject_cast<screens::TVLCForm*>(static_cast<QObject*>(placement())), nullptr);
    const QList<QWidget*> parts = placement()->findChildren<QWidget*>();
    EXPECT_EQ(parts.size(), 9);
    for (QWidget* w : parts) EXPECT_NE(qobject_cast<QPushButton*>(w), nullptr) << w->metaObject()->className();
    QFile::remove(g_home + "/ZindoPlayer.mp4");
}

TEST_F(SetupDialog, MonitorsComingAndGoingUpdateTheDisplayList) {
    auto* displays = child<QComboBox>("displaycombo");
    ASSERT_TRUE(xrandr({"--delmonitor", "RIGHT"}));
    EXPECT_TRUE(WaitFor([&] { return displays->count() == 1; }, 10000));
    ASSERT_TRUE(xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"}));
    EXPECT_TRUE(WaitFor([&] { return displays->count() == 2 && QGuiApplication::screens().size() == 2; }, 10000));
}

// ---------------------------------------------------------------- the real driver

platform::SendResult send(const QString& text) {
    return platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, text.toUtf8(), 10000);
}

class DriverAfterSetup : public SetupDialog {
protected:
    void TearDown() override {
        if (driver_.state() != QProcess::NotRunning) {
            send("ZNDX");
            if (!driver_.waitForFinished(20000)) driver_.kill();
        }
        SetupDialog::TearDown();
    }
    QProcess driver_;
};

TEST_F(DriverAfterSetup, ASavedPlacementOpensTheScreenWindowThere) {
    select(2);
    auto* displays = child<QComboBox>("displaycombo");
    displays->setCurrentIndex(1);
    emit displays->activated(1);                 // the right monitor
    child<QPushButton>("Button9")->click();       // 960 x 240
    spin("WidthSpin")->setValue(800);
    child<QPushButton>("Button5")->click();       // centred: left 960 + 80
    spin("YPosSpin")->setValue(600);
    const QRect saved(1040, 600, 800, 240);
    ASSERT_TRUE(placedAt(saved));
    child<QPushButton>("SaveBut")->click();
    child<QPushButton>("CloseBut")->click();
    dialog_.reset();  // the placement window goes with the dialog
    EXPECT_EQ(iniValue("INFO2", "ScreenXPos"), 1040);

    driver_.setProcessChannelMode(QProcess::ForwardedChannels);
    driver_.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    ASSERT_TRUE(driver_.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
    ASSERT_EQ(send(R"({"mt":1, "SN":2, "root":"G"})"), platform::SendResult::Delivered);
    std::optional<XWindowInfo> screen;
    EXPECT_TRUE(WaitFor([&] { return (screen = FindXWindow(g_desktop->display(), "ZNDSCREEN2")) && screen->viewable; }));
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->rect, saved);
}

TEST(DriverConfig, ConfigShowsTheDialogAndThePlacementWindow) {
    if (!g_desktop || g_desktop->display().isEmpty()) GTEST_SKIP() << "no private Xvfb";
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {"/config"});
    ASSERT_TRUE(driver.waitForStarted(10000));
    std::optional<XWindowInfo> dialog, placement;
    EXPECT_TRUE(WaitFor([&] { return (dialog = FindXWindow(g_desktop->display(), "Zindo Player Displays")) && dialog->viewable; }));
    EXPECT_TRUE(WaitFor([&] { return (placement = FindXWindow(g_desktop->display(), "ZNDSCREEN0")) && placement->viewable; }));
    // Closing the dialog ends the driver (checked in process with the main window); here the
    // driver is asked to end.
    driver.terminate();
    if (!driver.waitForFinished(20000)) {
        ADD_FAILURE() << "the driver did not end";
        driver.kill();
        driver.waitForFinished(5000);
    }
}

// How the user closes the setup dialog of "ZindoDisplay /config".
enum class CloseBy { ExitSetupButton, EscapeKey, WindowManagerClose };

struct ConfigEndCase {
    const char* name;
    bool openbox;  // on a desktop the Openbox window manager manages
    CloseBy how;
};

// Where the centre of "Exit Setup" lies in the dialog: the dialog laid out in this program with
// the same style and fonts as in the driver.
QPoint ExitSetupOffset(QSize* dialogSize) {
    common::ManualClock clock;
    context::DriverContext ctx{clock};
    setup::TSetupForm dialog(ctx);
    dialog.layout()->activate();
    auto* button = dialog.findChild<QPushButton*>("CloseBut");
    *dialogSize = dialog.size();
    return button ? button->mapTo(&dialog, button->rect().center()) : QPoint();
}

// However the dialog closes, the driver ends with it, with or without a window manager; the
// debug log (switched on by its marker file) tells of the end once, not in a loop.
TEST(DriverConfig, ClosingTheDialogEndsTheDriver) {
    if (!g_desktop || g_desktop->display().isEmpty()) GTEST_SKIP() << "no private Xvfb";
    QSize laidOut;
    const QPoint exitOffset = ExitSetupOffset(&laidOut);
    ASSERT_FALSE(exitOffset.isNull());
    const ConfigEndCase cases[] = {
        {"Exit Setup, no window manager", false, CloseBy::ExitSetupButton},
        {"Escape, no window manager", false, CloseBy::EscapeKey},
        {"Exit Setup, Openbox", true, CloseBy::ExitSetupButton},
        {"Escape, Openbox", true, CloseBy::EscapeKey},
        {"the window's close, Openbox", true, CloseBy::WindowManagerClose},
    };
    const QString log = g_home + "/ZINDODebug.LOG";
    for (const ConfigEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PrivateXServer> managed;
        QString display = g_desktop->display();
        if (c.openbox) {
            managed = StartOpenboxDesktop();
            ASSERT_NE(managed, nullptr) << "Openbox did not come up";
            display = managed->display();
        }
        writeIni("");
        {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedChannels);
        EndWithTest(driver);
        driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {"/config"});
        ASSERT_TRUE(driver.waitForStarted(10000));
        std::optional<XWindowInfo> dialog;
        const bool shown = WaitFor([&] {
            return (dialog = FindXWindow(display, "Zindo Player Displays")) && dialog->viewable &&
                   FindXWindow(display, "ZNDSCREEN0").value_or(XWindowInfo{}).viewable;
        });
        EXPECT_TRUE(shown);
        if (shown) {
            EXPECT_EQ(dialog->rect.size(), laidOut) << "the dialog is laid out as in this program";
            const QString id = QString::number(XWindowNumber(dialog->id));
            QStringList action;
            switch (c.how) {
            case CloseBy::ExitSetupButton: {
                const QPoint at = dialog->rect.topLeft() + exitOffset;
                action = {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2", "click", "1"};
                break;
            }
            case CloseBy::EscapeKey: action = {"windowfocus", "--sync", id, "sleep", "0.2", "key", "Escape"}; break;
            case CloseBy::WindowManagerClose:
                action = {"windowactivate", "--sync", id, "sleep", "0.2", "key", "--clearmodifiers", "alt+F4"};
                break;
            }
            EXPECT_TRUE(RunOnDisplay(display, "xdotool", action).has_value());
        }
        QElapsedTimer t;
        t.start();
        // Far more than an orderly end takes; a driver that spins never gets there.
        const bool ended = driver.waitForFinished(shown ? 8000 : 0);
        EXPECT_TRUE(ended) << "the driver still runs after its dialog closed";
        if (ended) std::printf("%s: the driver ended %lld ms after the dialog closed\n", c.name, static_cast<long long>(t.elapsed()));
        EndProcess(driver);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_LE(written.count("FormCloseQuery"), 1) << "bytes of log: " << written.size();
    }
    QFile::remove(log);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = home.path();
    qputenv("ZINDO_HOME", g_home.toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", g_home.toLocal8Bit() + "/rt");
    if (MissingPrograms({"Xvfb", "xwininfo", "xrandr", "xdotool"}).isEmpty()) {
        g_desktop = std::make_unique<PrivateXServer>();
        if (!g_desktop->display().isEmpty()) {
            qputenv("DISPLAY", g_desktop->display().toLocal8Bit());
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
    if (!g_desktop || g_desktop->display().isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        // Two monitors on the one screen, made while this program holds the server (an X server
        // left without clients would reset and forget them).
        if (g_desktop && !g_desktop->display().isEmpty()) {
            xrandr({"--setmonitor", "LEFT", "960/254x1080/286+0+0", "screen"});
            xrandr({"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"});
            WaitFor([] { return QGuiApplication::screens().size() == 2; }, 10000);
        }
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    g_desktop.reset();
    return rc;
}
