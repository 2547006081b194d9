// Picture objects: multi-frame decoding with delays, stills, the frame clock on a manual clock,
// loop ranges, the end notification, resizing, copying and the memory limits.
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>

#include "overlay/picture_decoder.h"
#include "video/ffmpeg_handles.h"
#include "video/picture_routines.h"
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
    // Shared by every picture in a test: time moves only through advance, so frame changes happen
    // only inside those calls and each step can be checked exactly.
    common::ManualClock clock;
};

// swscale writes whole vectors, past the end of a short row: every width converts within the
// picture's own pixels and gives the frame's colour everywhere.
TEST(FrameConversion, EveryWidthConvertsWithinItsRows) {
    // Planar, packed and palette formats, each at widths 1 to 33, so row lengths fall on both
    // sides of many vector sizes.
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGBA, AV_PIX_FMT_PAL8}) {
        for (int width = 1; width <= 33; ++width) {
            std::unique_ptr<AVFrame, video::FrameFreer> frame(av_frame_alloc());
            frame->width = width;
            frame->height = 3;
            frame->format = format;
            // An alignment of 0 lets FFmpeg choose it, so the planes may carry padding beyond the
            // visible width.
            ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
            // Every plane buffer is zeroed, padding included, so the frame has one uniform colour
            // and any pixel that differs from the first one comes from bytes outside the picture.
            for (int p = 0; p < 4 && frame->buf[p]; ++p) memset(frame->buf[p]->data, 0, frame->buf[p]->size);
            // Same size in and out with point sampling: only the pixel format changes, and no
            // neighbouring pixels are blended.
            SwsContext* sws = sws_getContext(width, 3, format, width, 3, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            const QImage image = video::ConvertFrameToArgb32(sws, frame.get());
            sws_freeContext(sws);
            ASSERT_EQ(image.size(), QSize(width, 3)) << width;
            const QRgb first = image.pixel(0, 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    // The differences of the three channels are summed, so a dither of one step in
                    // each channel (3 in all) passes and a wrong colour does not.
                    const QRgb p = image.pixel(x, y);  // the converter may dither by a step
                    EXPECT_LE(std::abs(qRed(p) - qRed(first)) + std::abs(qGreen(p) - qGreen(first)) + std::abs(qBlue(p) - qBlue(first)), 6)
                        << width << " " << x << "," << y;
                }
        }
    }
}

// The animated PNG (6 x 6, frames of several kinds) the picture fuzzer found corrupting the heap
// while its frames were converted: loads, or is refused, without harm, again and again.
TEST(FrameConversion, FuzzedAnimatedPngLoads) {
    // The bytes go to a file first because DecodeAllFrames takes a path.
    const QByteArray bytes = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000006000000060806000000e0ccef48000000097048597300000001000000"
        "01004f25c4d6000000086163544c0000000300000000ceedbac00000001a6663544c0000000000000006000000060000"
        "0000000000000001000a00008b40b4810000001149444154789c6360d039d180150fa40400047733c173b14da4000000"
        "1a6663544c00000001000000060000000600000000000000000001000a00001033000000000000000000000001000000"
        "01004f25c4d60000000861630001004f25c4d60000001249444174789c63f8cbc080156117254b02004d9e1fa10a0000"
        "000d4948445200000006000000060806000000e0ccef4800000000005e55000000166664415400000002789c6308d038"
        "d1800d330ca4040061443f01ca6457430000001a6663544c00000003000000060000000600000000000000000001000a"
        "0000fda58dbc000000166664415400000004789c6358a071a2011b6618480900be114a414e23b5720000000049454e44"
        "ae426082");
    const QString path = FixtureDir() + "fuzzed.apng";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Fifty rounds, so that heap damage that does not crash the first time gets more chances to
    // show.
    for (int i = 0; i < 50; ++i) {
        PictureFrames frames = DecodeAllFrames(path);
        // Every frame returned must be 6 x 6; an empty result, the file refused, passes this loop
        // without checks.
        for (const QImage& frame : frames.frames) EXPECT_EQ(frame.size(), QSize(6, 6));
    }
}

// A PNG whose header says 16000 x 16000 pixels (the data after it is missing).
QString MakeHugePngHeader() {
    const QString path = FixtureDir() + "huge.png";
    // The standard CRC-32 used for PNG chunks, computed bit by bit: 0u - (c & 1u) is all ones only
    // when the low bit is set, so the polynomial is XORed in only then.
    auto crc32 = [](const QByteArray& data) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : data) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores lengths, sizes and CRCs big-endian, most significant byte first.
    auto be32 = [](uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // The chunk type followed by its 13 data bytes: 4 for the width, 4 for the height and 5
    // one-byte fields.
    QByteArray ihdr = QByteArray("IHDR") + be32(16000) + be32(16000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length 13 counts only the data (4 + 4 + 5); the CRC covers the type and the data, not
    // the length.
    png += be32(13) + ihdr + be32(crc32(ihdr));
    const QByteArray iend("IEND");
    // IEND follows at once with no image data, so only the size in the header can decide whether
    // the file is refused.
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
            // SetFrame jumps straight to a frame, so each index is checked without running the
            // clock.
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
    // A one-frame PNG still takes the multi-image path, with a frame count of 1; only the JPEG
    // below counts as a still.
    EXPECT_TRUE(p.fisMultiImage);
    EXPECT_EQ(p.GetImgCount(), 1);
    TVampImage j(clock);
    j.LoadFile(jpg);
    ASSERT_TRUE(j.isValidImg);
    EXPECT_FALSE(j.fisMultiImage);
    EXPECT_EQ(j.GetBitMap().size(), QSize(20, 10));
    // FrameIndexOf reads the solid blue of this fixture as 2; that value is the reference for the
    // checks below.
    EXPECT_EQ(FrameIndexOf(j.GetBitMap().pixel(5, 5)), 2);
    // A still neither animates nor changes frames.
    j.StartAnimationTimer(10);
    j.SetFrame(1);
    EXPECT_FALSE(j.Animating);
    // Half a second of clock would span many ticks if a timer had started; the pixel must stay the
    // same.
    clock.advance(500);
    EXPECT_EQ(FrameIndexOf(j.GetBitMap().pixel(5, 5)), 2);
}

TEST_F(VampImageTest, LoopRangeShowsTwoThreeFourThenTwo) {
    TVampImage img(clock);
    img.LoadFile(MakeAnimation("six.gif", 6, "gif"));
    // With start 2 and end 5, the frames shown are 2, 3 and 4: the end index itself is never
    // reached, and the picture jumps to the start as soon as it begins.
    img.fLoopStart = 2;
    img.fLoopEnd = 5;
    int newFrames = 0;
    img.FNewFrame = [&] { ++newFrames; };
    img.StartAnimationTimer(10);  // runs at the 30 ms floor
    std::vector<int> shown{Shown(img)};
    for (int i = 0; i < 4; ++i) {
        // At 29 ms no tick has come yet, so the count still equals the ticks of the earlier
        // rounds; the 1 ms after it reaches the 30 ms step.
        clock.advance(29);
        EXPECT_EQ(newFrames, i) << "the clock ticked before 30 ms";
        clock.advance(1);
        shown.push_back(Shown(img));
    }
    // Start on 2, then ticks at 30, 60, 90 and 120 ms give 3, 4, wrap to 2, then 3.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 2, 3}));
    EXPECT_TRUE(img.Animating);
}

TEST_F(VampImageTest, FourFramesWithoutLoopStopOnTheLastWithTheEndNotification) {
    TVampImage img(clock);
    img.LoadFile(MakeAnimation("four.gif", 4, "gif"));
    img.fLoopAni = false;
    int ends = 0;
    img.FAniEnd = [&] { ++ends; };
    // Ticks at 50, 100 and 150 ms reach frames 1, 2 and 3; the ticks at 200 and 250 ms must leave
    // frame 3 shown.
    img.StartAnimationTimer(50);
    std::vector<int> shown{Shown(img)};
    for (int i = 0; i < 5; ++i) {
        clock.advance(50);
        shown.push_back(Shown(img));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3, 3}));
    // The end notification fires once, on reaching the last frame, and never again on the later
    // clock steps.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(img.Animating);
}

// Frames 0, 1 and 2 repeat: after frame 2 the picture wraps to 0, so frame 3 of the four is never
// shown.
TEST_F(VampImageTest, LoopingWithoutRangeSkipsTheLastFrame) {
    TVampImage img(clock);
    img.LoadFile(MakeAnimation("four.gif", 4, "gif"));
    img.StartAnimationTimer(30);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        clock.advance(30);
        shown.push_back(Shown(img));
    }
    // Start on 0; ticks at 30, 60, 90 and 120 ms give 1, 2, 0 and 1.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(VampImageTest, TheEndNotificationMayFreeThePicture) {
    auto img = std::make_unique<TVampImage>(clock);
    img->LoadFile(MakeAnimation("four.gif", 4, "gif"));
    img->fLoopAni = false;
    bool newFrameAfterEnd = false;
    // The end handler destroys the picture from inside its own notification; FNewFrame then
    // records whether it was called after the picture was gone.
    img->FAniEnd = [&] { img.reset(); };
    img->FNewFrame = [&] { newFrameAfterEnd = !img; };
    img->StartAnimationTimer(30);
    // 300 ms is ten 30 ms steps, far more than the three needed to reach the last of four frames.
    clock.advance(300);
    EXPECT_FALSE(img);
    EXPECT_FALSE(newFrameAfterEnd);
}

TEST_F(VampImageTest, SetsizeRecordsForAnimationsResamplesStillsIgnoresTinySizes) {
    TVampImage anim(clock);
    anim.LoadFile(MakeAnimation("four.gif", 4, "gif"));
    // A side of 3 is refused: nothing changes and the width stays 16.
    anim.setsize(3, 40);
    EXPECT_EQ(anim.Width(), 16);
    anim.setsize(40, 30);
    EXPECT_EQ(anim.Width(), 40);
    // For an animation, the new size is only recorded in Width(); the frames themselves stay 16 x
    // 16.
    EXPECT_EQ(anim.GetBitMap().size(), QSize(16, 16)) << "animation frames are not resampled";

    TVampImage still(clock);
    still.LoadFile(MakeFixture("still.jpg", {"-f", "lavfi", "-i", "color=c=0x0000FF:s=20x10", "-frames:v", "1"}));
    // The tiny size is ignored for a still as well; the 40 x 30 call after it resamples the bitmap
    // itself.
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
    // The source is animating when copied, yet the copy must not be.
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
    // 5000 copies of one byte value: a file that cannot be decoded as any picture.
    corrupt.write(QByteArray(5000, '\x5a'));
    corrupt.close();
    // A missing file, garbage bytes, a header claiming a huge size, and a path without an
    // extension: each must leave the picture empty.
    for (const QString& bad : {FixtureDir() + "missing.png", corrupt.fileName(), MakeHugePngHeader(),
                               FixtureDir() + "noextension"}) {
        SCOPED_TRACE(bad.toStdString());
        TVampImage img(clock);
        img.LoadFile(bad);
        EXPECT_FALSE(img.isValidImg);
        EXPECT_TRUE(img.GetBitMap().isNull());
        // Starting the timer on an empty picture and running the clock must do nothing to it.
        img.StartAnimationTimer(10);
        clock.advance(100);
    }
    // 5,000 small frames fit the memory cap: every one is kept.
    const QString many = MakeFixture("many.gif", {"-f", "lavfi", "-i", "testsrc=s=8x8:r=100", "-frames:v", "5000"});
    TVampImage img(clock);
    img.LoadFile(many);
    ASSERT_TRUE(img.isValidImg);
    EXPECT_EQ(img.GetImgCount(), 5000);
    EXPECT_LE(img.MemoryBytes(), kMaxPictureBytes);
}

TEST(PictureLimits, AnAnimationIsCutWhereItsFramesWouldPassTheMemoryCap) {
    EXPECT_EQ(kMaxPictureBytes, 256LL * 1024 * 1024);
    const QString path = MakeFixture("cap.gif", {"-f", "lavfi", "-i", "testsrc=s=64x64:r=25", "-frames:v", "40"});
    // 64 * 64 * 4 = 16384 pixel bytes per frame plus a fixed overhead per frame: the amount each
    // kept frame is charged against the cap.
    const int64_t perFrame = 64 * 64 * 4 + kPictureFrameOverheadBytes;
    const PictureFrames all = DecodeAllFrames(path);
    EXPECT_EQ(all.frames.size(), 40u);
    EXPECT_FALSE(all.truncated);
    // Caps of exactly 10 frames, and of 11 frames minus one byte, both keep 10 frames: a frame is
    // kept only if all of it fits.
    for (int64_t cap : {perFrame * 10, perFrame * 10 + perFrame - 1}) {
        const PictureFrames cut = DecodeAllFrames(path, INT_MAX, cap);
        EXPECT_EQ(cut.frames.size(), 10u) << cap;
        EXPECT_EQ(cut.delays_ms.size(), 10u);
        EXPECT_TRUE(cut.truncated);
    }
    // The second argument limits the number of frames, whatever the memory cap allows.
    EXPECT_EQ(DecodeAllFrames(path, 3).frames.size(), 3u);
}

TEST(PictureLimits, SideAndAreaLimits) {
    // 8192 x 7000 = 57,344,000 pixels passes and 8192 x 8192 = 67,108,864 does not, so the area
    // limit lies between them; a side of 8193 or of 0 is refused on its own.
    EXPECT_TRUE(PictureSizeAllowed(8192, 7000));
    EXPECT_FALSE(PictureSizeAllowed(8193, 10));
    EXPECT_FALSE(PictureSizeAllowed(8192, 8192));  // 67 Mpx
    EXPECT_FALSE(PictureSizeAllowed(0, 10));
}

}  // namespace
