// Frames, shape masks, custom images and overlay pictures on screen windows under Xvfb (xcb):
// what the window paints (grabbed from the widget) and, for shapes, what the X server shows
// where the window is cut (grabbed from the root window, over a white backdrop).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include "common/clock.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "overlay/text_form.h"
#include "screen_test_support.h"
#include "screens/screen_window.h"
#include "screens/shape_mask.h"
#include "scripted_player.h"
#include "x11_support.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::RemovePath;
using testing::ScriptedPlayer;
using testing::TestHome;
using testing::WaitFor;
using testing::WriteFile;

constexpr QRgb kMagenta = 0xFFFF00FF;

void Pump() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, 0);
}

void SavePicture(const QImage& img, const QString& path, const char* format) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(img.save(path, format)) << path.toStdString();
}

QImage Filled(int w, int h, QColor c, QImage::Format format = QImage::Format_RGB32) {
    QImage img(w, h, format);
    img.fill(c);
    return img;
}

// A 100 x 100 mask: magenta all round a black square (25..74), with a magenta island (45..54)
// in the square that does not touch the top-left pixel's colour area.
QImage MagentaMask() {
    QImage m = Filled(100, 100, QColor(kMagenta));
    QPainter p(&m);
    p.fillRect(25, 25, 50, 50, Qt::black);
    p.fillRect(45, 45, 10, 10, QColor(kMagenta));
    return m;
}

QRgb RootPixel(QPoint p) {
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0);
}

class Shapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the xcb platform (Xvfb)";
        home_ = TestHome();
        game_ = home_ + "ZNDVideos/Game/";
        RemovePath(home_ + "ZNDVideos");
        WriteFile(home_ + "ZindoPlayer.ini", "[INFO]\n");
        WriteFile(game_ + "clips/a.mp4", "x");
        WriteFile(game_ + "clips/b.mp4", "x");
        SavePicture(Filled(32, 16, Qt::green), game_ + "pics/still.png", "PNG");
        SavePicture(Filled(32, 16, Qt::yellow), game_ + "pics/Pic.PNG", "PNG");
        SavePicture(Filled(64, 36, Qt::red), game_ + "ZNDFRAMES/frame.png", "PNG");
        SavePicture(Filled(64, 36, Qt::red), game_ + "ZNDFRAMES/Upper.PNG", "PNG");
        SavePicture(MagentaMask(), game_ + "ZNDSHAPES/magenta.bmp", "BMP");
        SavePicture(MagentaMask(), game_ + "ZNDSHAPES/again.msk", "BMP");
        SavePicture(Filled(1, 1, Qt::blue), game_ + "ZNDSHAPES/tiny.bmp", "BMP");
        WriteFile(game_ + "ZNDSHAPES/junk.msk", "not a bitmap at all");
        SavePicture(MagentaMask(), game_ + "ZNDSHAPES/wrongkind.png", "PNG");

        backdrop_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        QPalette pal = backdrop_->palette();
        pal.setColor(QPalette::Window, Qt::white);
        backdrop_->setPalette(pal);
        backdrop_->setAutoFillBackground(true);
        backdrop_->setGeometry(0, 0, 1920, 1080);
        backdrop_->show();
        ASSERT_TRUE(WaitFor([&] { return testing::ListWindow(backdrop_->winId()).has_value(); }));
    }
    void TearDown() override {
        forms_.clear();
        backdrop_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemovePath(home_ + "ZNDVideos");
    }
    // A screen window at rect with the playlists of the game, shown over the backdrop.
    TVLCForm& screen(int n, const QRect& rect) {
        auto f = std::make_unique<TVLCForm>(ctx_, [this](QObject* owner, const QString&) {
            return std::make_unique<ScriptedPlayer>(owner, &players_);
        });
        f->setScreenNumber(n);
        f->InitRoot("Game");
        f->loadINISettings();
        static_cast<ScriptedPlayer*>(f->Player())->driver = video::TZnDDriver::pdSoftware;  // no GPU panel here
        for (const char* l : {"clips", "pics", "ZNDFRAMES", "ZNDSHAPES", "ZNDOVERLAYS", "ZNDALPHAS"})
            f->addPlayList(l, 0, 0, 100);
        f->setWindowRectPx(rect);
        f->show();
        backdrop_->raise();
        f->raise();
        ctx_.screens.set(n, f.get());
        forms_.push_back(std::move(f));
        TVLCForm& made = *forms_.back();
        EXPECT_TRUE(WaitFor([&] {
            const auto l = testing::ListWindow(made.winId());
            return l && l->rect == rect;
        }));
        return made;
    }
    static ScriptedPlayer& player(TVLCForm& f) { return *static_cast<ScriptedPlayer*>(f.Player()); }
    // Plays a clip and shows one frame of colour argb.
    static void playVideo(TVLCForm& f, const char* file, uint32_t argb) {
        f.PlayListEx("clips", file, -1, 1, definitions::paNormal, 0, QString());
        Pump();
        player(f).deliverFrame(64, 36, argb);
        Pump();
    }
    bool play(TVLCForm& f, const QString& list, const QString& file) {
        const bool r = f.PlayListEx(list, file, -1, 1, definitions::paNormal, 0, QString());
        Pump();
        return r;
    }
    // Lets pictures still being decoded arrive (they come on their own time).
    static void letLoadsArrive() {
        for (int i = 0; i < 60; ++i) {
            QThread::msleep(2);
            Pump();
        }
    }
    static QRgb widgetPixel(TVLCForm& f, int x, int y) { return f.grab().toImage().pixel(x, y); }

    QString home_;
    QString game_;
    common::ManualClock clock_;
    context::DriverContext ctx_{clock_};
    std::vector<ScriptedPlayer*> players_;
    std::unique_ptr<QWidget> backdrop_;
    std::vector<std::unique_ptr<TVLCForm>> forms_;
};

TEST(ShapeMaskRegion, MagentaKeyIsStretchedAndEveryKeyPixelCut) {
    const QString path = TestHome() + "mask-only/m.msk";
    SavePicture(MagentaMask(), path, "BMP");
    // 100 x 100 stretched to 800 x 600: the square is (200..599, 150..449), the island
    // (360..439, 270..329).
    const LoadedPicture loaded = LoadShapeMask(path, QSize(800, 600));
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    const QRegion& r = loaded.shape;
    for (QPoint kept : {QPoint(210, 160), QPoint(590, 440), QPoint(300, 300), QPoint(500, 200)})
        EXPECT_TRUE(r.contains(kept)) << kept.x() << "," << kept.y();
    for (QPoint cut : {QPoint(0, 0), QPoint(799, 599), QPoint(190, 300), QPoint(400, 460), QPoint(400, 300)})
        EXPECT_FALSE(r.contains(cut)) << cut.x() << "," << cut.y();
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(r.boundingRect()));

    // Pictures of the key colour only leave nothing; files that are no bitmaps are errors.
    for (const auto& [name, bytes] : std::vector<std::pair<QString, QByteArray>>{{"empty.bmp", ""}, {"text.bmp", "BM?"}}) {
        WriteFile(TestHome() + "mask-only/" + name, bytes);
        const LoadedPicture bad = LoadShapeMask(TestHome() + "mask-only/" + name, QSize(800, 600));
        EXPECT_FALSE(bad.error.isEmpty()) << name.toStdString();
        EXPECT_TRUE(bad.shape.isEmpty());
    }
    SavePicture(Filled(1, 1, Qt::blue), TestHome() + "mask-only/one.bmp", "BMP");
    EXPECT_TRUE(LoadShapeMask(TestHome() + "mask-only/one.bmp", QSize(800, 600)).shape.isEmpty());
    EXPECT_FALSE(LoadShapeMask(TestHome() + "mask-only/missing.bmp", QSize(800, 600)).error.isEmpty());
}

TEST_F(Shapes, ShapesPlayListCutsTheWindowToTheMaskAndFollowsItsSize) {
    const QRect at(100, 100, 800, 600);
    TVLCForm& f = screen(2, at);
    playVideo(f, "a.mp4", 0xFFFF0000);
    EXPECT_FALSE(play(f, "ZNDSHAPES", "magenta.bmp"));  // applied at once, never queued
    EXPECT_EQ(f.curMedia()->playfile.section('/', -1), "a.mp4");
    ASSERT_TRUE(WaitFor([&] { return f.Picture().shapeMaskOn; }));
    EXPECT_TRUE(f.Picture().TransparentColor);  // the key colour goes on with the mask

    const QPoint square = at.topLeft() + QPoint(300, 200), island = at.topLeft() + QPoint(400, 300),
                 border = at.topLeft() + QPoint(20, 20);
    EXPECT_TRUE(WaitFor([&] { return RootPixel(border) == 0xFFFFFFFFu; })) << std::hex << RootPixel(border);
    EXPECT_EQ(RootPixel(island), 0xFFFFFFFFu) << "an enclosed key-colour area is cut as well";
    EXPECT_EQ(RootPixel(square), 0xFFFF0000u) << "the video inside the shape";

    // The same mask again changes nothing; half the size stretches the mask again.
    EXPECT_FALSE(play(f, "ZNDSHAPES", "magenta.bmp"));
    f.setWindowRectPx(QRect(100, 100, 400, 300));
    auto near = [](const QRect& a, const QRect& b) {
        // Bilinear stretching blends the key colour at the edges: those pixels stay.
        return std::abs(a.left() - b.left()) <= 4 && std::abs(a.top() - b.top()) <= 4 &&
               std::abs(a.right() - b.right()) <= 4 && std::abs(a.bottom() - b.bottom()) <= 4;
    };
    EXPECT_TRUE(WaitFor([&] { return near(f.Picture().shapeMask.boundingRect(), QRect(QPoint(100, 75), QPoint(299, 224))); }))
        << f.Picture().shapeMask.boundingRect().x() << " " << f.Picture().shapeMask.boundingRect().width();
    EXPECT_TRUE(WaitFor([&] { return RootPixel(QPoint(100 + 20, 100 + 20)) == 0xFFFFFFFFu; }));
    EXPECT_TRUE(WaitFor([&] { return RootPixel(QPoint(100 + 150, 100 + 100)) == 0xFFFF0000u; }));
}

TEST_F(Shapes, EmptyBrokenAndOtherMasks) {
    const QRect at(200, 150, 400, 300);
    const QPoint border = at.topLeft() + QPoint(10, 10);
    struct Case {
        const char* what;
        QString file;  // empty: the empty name, given straight to the window
        bool shapeStays;
    } cases[] = {
        {"empty name restores the whole window", "", false},
        {"a 1x1 bitmap leaves nothing: the shape goes", "tiny.bmp", false},
        {"not a bitmap: the shape goes", "junk.msk", false},
        {"not a mask file kind: ignored", "wrongkind.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVLCForm& f = screen(3, at);
        playVideo(f, "a.mp4", 0xFF0000FF);
        play(f, "ZNDSHAPES", "again.msk");
        ASSERT_TRUE(WaitFor([&] { return f.Picture().shapeMaskOn; }));
        ASSERT_TRUE(WaitFor([&] { return RootPixel(border) == 0xFFFFFFFFu; }));
        if (c.file.isEmpty())
            f.assignZNDShapeMask(QString());
        else
            play(f, "ZNDSHAPES", c.file);
        letLoadsArrive();
        EXPECT_EQ(f.Picture().shapeMaskOn, c.shapeStays);
        const QRgb want = c.shapeStays ? 0xFFFFFFFFu : 0xFF0000FFu;
        EXPECT_TRUE(WaitFor([&] { return RootPixel(border) == want; })) << std::hex << RootPixel(border);
        forms_.clear();
        Pump();
    }
}

TEST_F(Shapes, StillImageInPerPixelAlphaModeShapesTheWindow) {
    const QRect at(300, 200, 400, 200);
    TVLCForm& f = screen(4, at);
    f.setFormZnDAlpha();
    // Left half opaque green, right half fully transparent, 40 x 20: stretched to the window.
    QImage half = Filled(40, 20, Qt::transparent, QImage::Format_ARGB32);
    QPainter(&half).fillRect(0, 0, 20, 20, Qt::green);
    SavePicture(half, game_ + "pics/half.png", "PNG");
    play(f, "pics", "half.png");
    ASSERT_TRUE(WaitFor([&] { return !f.Picture().alphaShape.isEmpty(); }));
    EXPECT_FALSE(f.Picture().DrawCustomImg);
    const QRect shape = f.Picture().shapeInForce().boundingRect();
    EXPECT_EQ(shape.left(), 0);
    EXPECT_NEAR(shape.right(), 200, 12);
    EXPECT_TRUE(WaitFor([&] { return RootPixel(at.topLeft() + QPoint(300, 100)) == 0xFFFFFFFFu; }))
        << "the transparent half shows what lies behind";
    EXPECT_EQ(qGreen(RootPixel(at.topLeft() + QPoint(50, 100))), 255);
    EXPECT_EQ(qRed(RootPixel(at.topLeft() + QPoint(50, 100))), 0);
}

TEST_F(Shapes, FramePictureIsDrawnOncePerItemUnderTheVideoArea) {
    TVLCForm& f = screen(5, QRect(50, 50, 400, 200));
    f.CustomScreenSize("99,25,25,50,50");  // the video area is the middle of the window
    playVideo(f, "a.mp4", 0xFF0000FF);
    EXPECT_FALSE(play(f, "ZNDFRAMES", "frame.png"));
    ASSERT_TRUE(WaitFor([&] { return f.Picture().DrawFramePNG; }));
    EXPECT_EQ(f.Picture().FramePNG.size(), QSize(400, 200));  // scaled to the window
    EXPECT_EQ(widgetPixel(f, 10, 10), 0xFFFF0000u) << "the frame around the video";
    EXPECT_EQ(widgetPixel(f, 200, 100), 0xFF0000FFu) << "the video over the frame";

    // The same file again is not applied again, even when it changed on disk ...
    SavePicture(Filled(64, 36, Qt::green), game_ + "ZNDFRAMES/frame.png", "PNG");
    play(f, "ZNDFRAMES", "frame.png");
    letLoadsArrive();
    EXPECT_EQ(widgetPixel(f, 10, 10), 0xFFFF0000u);
    // ... until a video item ends a custom image: then the frame file is forgotten.
    play(f, "pics", "still.png");
    ASSERT_TRUE(WaitFor([&] { return f.Picture().DrawCustomImg; }));
    playVideo(f, "b.mp4", 0xFF0000FF);
    play(f, "ZNDFRAMES", "frame.png");
    EXPECT_TRUE(WaitFor([&] { return widgetPixel(f, 10, 10) == 0xFF00FF00u; }));
    EXPECT_EQ(widgetPixel(f, 200, 100), 0xFF0000FFu);
}

TEST_F(Shapes, UpperCasePngFrameIsNotDrawnButAPlayedUpperCaseImageIs) {
    TVLCForm& f = screen(6, QRect(50, 300, 320, 180));
    play(f, "ZNDFRAMES", "Upper.PNG");
    letLoadsArrive();
    EXPECT_FALSE(f.Picture().DrawFramePNG);
    EXPECT_TRUE(f.Picture().FrameImgFileCur.endsWith("Upper.PNG"));
    EXPECT_NE(widgetPixel(f, 10, 10), 0xFFFF0000u);

    EXPECT_TRUE(play(f, "pics", "Pic.PNG"));
    ASSERT_TRUE(WaitFor([&] { return f.Picture().DrawCustomImg; }));
    EXPECT_EQ(widgetPixel(f, 160, 90), 0xFFFFFF00u);
}

TEST_F(Shapes, CustomImageTurnsWithTheScreen) {
    // 32 x 16, left half red and right half blue; the screen turned a quarter clockwise.
    QImage halves = Filled(32, 16, Qt::red);
    QPainter(&halves).fillRect(16, 0, 16, 16, Qt::blue);
    SavePicture(halves, game_ + "pics/halves.png", "PNG");
    TVLCForm& f = screen(7, QRect(600, 600, 200, 400));
    f.Layout().curRotation = 90;
    play(f, "pics", "halves.png");
    ASSERT_TRUE(WaitFor([&] { return f.Picture().DrawCustomImg; }));
    EXPECT_EQ(f.Picture().CustomImg.size(), QSize(16, 32));  // enlarged to hold the turned picture
    EXPECT_EQ(widgetPixel(f, 100, 50), 0xFFFF0000u);         // red on top
    EXPECT_EQ(widgetPixel(f, 100, 350), 0xFF0000FFu);        // blue below
}

TEST_F(Shapes, FrameLargerThanTheScreenIsScaledToTheWindow) {
    // 2400 x 1400 (more than the 1920 x 1080 screen), red top-left quarter, blue bottom-right.
    QImage big = Filled(2400, 1400, Qt::white);
    {
        QPainter p(&big);
        p.fillRect(0, 0, 1200, 700, Qt::red);
        p.fillRect(1200, 700, 1200, 700, Qt::blue);
    }
    SavePicture(big, game_ + "ZNDFRAMES/big.png", "PNG");
    TVLCForm& f = screen(7, QRect(600, 300, 320, 180));
    play(f, "ZNDFRAMES", "big.png");
    ASSERT_TRUE(WaitFor([&] { return f.Picture().DrawFramePNG; }));
    EXPECT_EQ(f.Picture().FramePNG.size(), QSize(320, 180));
    EXPECT_EQ(widgetPixel(f, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(widgetPixel(f, 314, 174), 0xFF0000FFu) << "scaled, not cut off";
}

TEST_F(Shapes, OverlayFramePicturesAndHidingForAnItem) {
    // An overlay picture: a red band along the top of an otherwise clear frame.
    QImage band = Filled(64, 36, Qt::transparent, QImage::Format_ARGB32);
    QPainter(&band).fillRect(0, 0, 64, 9, Qt::red);
    SavePicture(band, game_ + "ZNDOVERLAYS/band.png", "PNG");
    SavePicture(band, game_ + "ZNDALPHAS/band.png", "PNG");
    TVLCForm& f = screen(8, QRect(500, 500, 320, 180));
    for (const char* list : {"ZNDOVERLAYS", "ZNDALPHAS"}) {
        SCOPED_TRACE(list);
        EXPECT_FALSE(play(f, list, "band.png"));
        ASSERT_TRUE(f.HasTextOverlay());  // made by the request
        overlay::TtextForm* overlay = f.curTextForm();
        const overlay::TFontObject* background = overlay->FindFontObject("pBackground");
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(background->isImage);
        EXPECT_EQ(background->drawWidth, 320);
        EXPECT_TRUE(overlay->HasBackFrame);
    }
    // No compositing manager on this server: the overlay is drawn over the screen's picture.
    playVideo(f, "a.mp4", 0xFF0000FF);
    EXPECT_TRUE(WaitFor([&] { return widgetPixel(f, 160, 5) == 0xFFFF0000u; }));
    EXPECT_EQ(widgetPixel(f, 160, 120), 0xFF0000FFu);

    // "@" in a file's path hides the overlay for that item.
    WriteFile(game_ + "clips/@quiet.mp4", "x");
    f.PlayListEx("clips", "@quiet.mp4", -1, 2, definitions::paNormal, 0, QString());
    Pump();
    player(f).deliverFrame(64, 36, 0xFF0000FF);
    Pump();
    EXPECT_TRUE(f.curTextForm()->isPlayHide);
    EXPECT_EQ(widgetPixel(f, 160, 5), 0xFF0000FFu);
    player(f).finish();
    Pump();
    EXPECT_FALSE(f.curTextForm()->isPlayHide);
}

TEST_F(Shapes, ChildScreensAtFileHidesTheParentsOverlayUntilTheChildStops) {
    TVLCForm& parent = screen(0, QRect(0, 0, 320, 180));
    TVLCForm& child = screen(9, QRect(400, 0, 320, 180));
    child.FrameState().ParentZnD = 0;
    parent.initTextoverlay();
    WriteFile(game_ + "clips/@child.mp4", "x");
    playVideo(parent, "a.mp4", 0xFF0000FF);
    child.PlayListEx("clips", "@child.mp4", -1, 1, definitions::paNormal, 0, QString());
    Pump();
    EXPECT_TRUE(parent.curTextForm()->isPlayHide);
    EXPECT_FALSE(child.HasTextOverlay());
    player(child).Stop(true);  // the child's stop report clears its picture from the parent first
    Pump();
    EXPECT_FALSE(parent.curTextForm()->isPlayHide);
}

}  // namespace
}  // namespace zindo::screens
