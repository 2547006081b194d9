// Picture objects: multi-frame decoding with delays, stills, the frame clock on a manual clock,
// loop ranges, the end notification, resizing, copying and the memory limits.
#include <gtest/gtest.h>

#include <QFile>

#include "overlay/picture_decoder.h"
#include "overlay/vamp_image.h"
#include "overlay_test_support.h"

using namespace zindo;
using namespace zindo::overlay;
using namespace zindo::overlaytest;

namespace {

class VampImageTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The frame index the picture shows (by its colour).
    static int Shown(TVampImage& img) { return FrameIndexOf(img.GetBitMap().pixel(8, 8)); }
    common::ManualClock clock;
};

// A PNG whose header says 16000 x 16000 pixels (the data after it is missing).
QString MakeHugePngHeader() {
    const QString path = FixtureDir() + "huge.png";
    auto crc32 = [](const QByteArray& data) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : data) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    QByteArray ihdr = QByteArray("IHDR") + be32(16000) + be32(16000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += be32(13) + ihdr + be32(crc32(ihdr));
    const QByteArray iend("IEND");
    png += be32(0) + iend + be32(crc32(iend));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(png);
    return path;
}

TEST_F(VampImageTest, AnimatedFilesGiveEveryFrameWithItsDelay) {
    struct Case {
        QString file;
        int frames;
    } cases[] = {{MakeAnimation("six.gif", 6, "gif"), 6}, {MakeAnimation("three.png", 3, "apng"), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TVampImage img(clock);
        img.LoadFile(c.file);
        ASSERT_TRUE(img.isValidImg);
        EXPECT_TRUE(img.fisMultiImage);
        ASSERT_EQ(img.GetImgCount(), c.frames);
        ASSERT_EQ(img.FFrameDelays.size(), size_t(c.frames));
        for (uint32_t d : img.FFrameDelays) EXPECT_EQ(d, 100u);
        EXPECT_EQ(img.FrameDelay, 100u);
        EXPECT_EQ(img.Width(), 16);
        for (int i = 0; i < c.frames; ++i) {
            img.SetFrame(i);
            EXPECT_EQ(Shown(img), i);
        }
    }
}

TEST_F(VampImageTest, PlainPngIsOneFrameAndJpegIsAStill) {
    const QString png = MakeFixture("plain.png", {"-f", "lavfi", "-i", "color=c=0x00FF00:s=20x10", "-frames:v", "1"});
    const QString jpg = MakeFixture("still.jpg", {"-f", "lavfi", "-i", "color=c=0x0000FF:s=20x10", "-frames:v", "1"});
    TVampImage p(clock);
    p.LoadFile(png);
    EXPECT_TRUE(p.isValidImg);
    EXPECT_TRUE(p.fisMultiImage);
    EXPECT_EQ(p.GetImgCount(), 1);
    TVampImage j(clock);
    j.LoadFile(jpg);
    ASSERT_TRUE(j.isValidImg);
    EXPECT_FALSE(j.fisMultiImage);
    EXPECT_EQ(j.GetBitMap().size(), QSize(20, 10));
    EXPECT_EQ(FrameIndexOf(j.GetBitMap().pixel(5, 5)), 2);
    // A still neither animates nor changes frames.
    j.StartAnimationTimer(10);
    j.SetFrame(1);
    EXPECT_FALSE(j.Animating);
    clock.advance(500);
    EXPECT_EQ(FrameIndexOf(j.GetBitMap().pixel(5, 5)), 2);
}

TEST_F(VampImageTest, LoopRangeShowsTwoThreeFourThenTwo) {
    TVampImage img(clock);
    img.LoadFile(MakeAnimation("six.gif", 6, "gif"));
    img.fLoopStart = 2;
    img.fLoopEnd = 5;
    int newFrames = 0;
    img.FNewFrame = [&] { ++newFrames; };
    img.StartAnimationTimer(10);  // runs at the 30 ms floor
    std::vector<int> shown{Shown(img)};
    for (int i = 0; i < 4; ++i) {
        clock.advance(29);
        EXPECT_EQ(newFrames, i) << "the clock ticked before 30 ms";
        clock.advance(1);
        shown.push_back(Shown(img));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 2, 3}));
    EXPECT_TRUE(img.Animating);
}

TEST_F(VampImageTest, FourFramesWithoutLoopStopOnTheLastWithTheEndNotification) {
    TVampImage img(clock);
    img.LoadFile(MakeAnimation("four.gif", 4, "gif"));
    img.fLoopAni = false;
    int ends = 0;
    img.FAniEnd = [&] { ++ends; };
    img.StartAnimationTimer(50);
    std::vector<int> shown{Shown(img)};
    for (int i = 0; i < 5; ++i) {
        clock.advance(50);
        shown.push_back(Shown(img));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(img.Animating);
}

TEST_F(VampImageTest, LoopingWithoutRangeSkipsTheLastFrame) {
    TVampImage img(clock);
    img.LoadFile(MakeAnimation("four.gif", 4, "gif"));
    img.StartAnimationTimer(30);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        clock.advance(30);
        shown.push_back(Shown(img));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(VampImageTest, TheEndNotificationMayFreeThePicture) {
    auto img = std::make_unique<TVampImage>(clock);
    img->LoadFile(MakeAnimation("four.gif", 4, "gif"));
    img->fLoopAni = false;
    bool newFrameAfterEnd = false;
    img->FAniEnd = [&] { img.reset(); };
    img->FNewFrame = [&] { newFrameAfterEnd = !img; };
    img->StartAnimationTimer(30);
    clock.advance(300);
    EXPECT_FALSE(img);
    EXPECT_FALSE(newFrameAfterEnd);
}

TEST_F(VampImageTest, SetsizeRecordsForAnimationsResamplesStillsIgnoresTinySizes) {
    TVampImage anim(clock);
    anim.LoadFile(MakeAnimation("four.gif", 4, "gif"));
    anim.setsize(3, 40);
    EXPECT_EQ(anim.Width(), 16);
    anim.setsize(40, 30);
    EXPECT_EQ(anim.Width(), 40);
    EXPECT_EQ(anim.GetBitMap().size(), QSize(16, 16)) << "animation frames are not resampled";

    TVampImage still(clock);
    still.LoadFile(MakeFixture("still.jpg", {"-f", "lavfi", "-i", "color=c=0x0000FF:s=20x10", "-frames:v", "1"}));
    still.setsize(40, 3);
    EXPECT_EQ(still.GetBitMap().size(), QSize(20, 10));
    still.setsize(40, 30);
    EXPECT_EQ(still.GetBitMap().size(), QSize(40, 30));
}

TEST_F(VampImageTest, AssignCopiesPictureAndSettingsButNotTheAnimation) {
    TVampImage src(clock);
    src.LoadFile(MakeAnimation("six.gif", 6, "gif"));
    src.fLoopStart = 1;
    src.fLoopEnd = 3;
    src.fLoopAni = false;
    src.StartAnimationTimer(40);
    TVampImage copy(clock);
    copy.Assign(src);
    EXPECT_EQ(copy.GetImgCount(), 6);
    EXPECT_EQ(copy.fLoopStart, 1);
    EXPECT_EQ(copy.fLoopEnd, 3);
    EXPECT_FALSE(copy.fLoopAni);
    EXPECT_EQ(copy.FFrameDelays, src.FFrameDelays);
    EXPECT_FALSE(copy.Animating);
    EXPECT_TRUE(copy.isValidImg);
}

TEST_F(VampImageTest, BadFilesLeaveThePictureEmptyAndLimitsHoldMemory) {
    QFile corrupt(FixtureDir() + "corrupt.gif");
    corrupt.open(QIODevice::WriteOnly);
    corrupt.write(QByteArray(5000, '\x5a'));
    corrupt.close();
    for (const QString& bad : {FixtureDir() + "missing.png", corrupt.fileName(), MakeHugePngHeader(),
                               FixtureDir() + "noextension"}) {
        SCOPED_TRACE(bad.toStdString());
        TVampImage img(clock);
        img.LoadFile(bad);
        EXPECT_FALSE(img.isValidImg);
        EXPECT_TRUE(img.GetBitMap().isNull());
        img.StartAnimationTimer(10);
        clock.advance(100);
    }
    // 5,000 frames: the first kMaxPictureFrames are kept.
    const QString many = MakeFixture("many.gif", {"-f", "lavfi", "-i", "testsrc=s=8x8:r=100", "-frames:v", "5000"});
    TVampImage img(clock);
    img.LoadFile(many);
    ASSERT_TRUE(img.isValidImg);
    EXPECT_EQ(img.GetImgCount(), kMaxPictureFrames);
    EXPECT_LE(img.MemoryBytes(), kMaxPictureBytes);
}

TEST(PictureLimits, SideAndAreaLimits) {
    EXPECT_TRUE(PictureSizeAllowed(8192, 7000));
    EXPECT_FALSE(PictureSizeAllowed(8193, 10));
    EXPECT_FALSE(PictureSizeAllowed(8192, 8192));  // 67 Mpx
    EXPECT_FALSE(PictureSizeAllowed(0, 10));
}

}  // namespace
