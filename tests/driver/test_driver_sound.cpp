// A positional effect through the real driver, captured by the audio driver that writes the
// device's samples to a file: "boom.wav" at full left and, after the depth adjust, full rear.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/endpoint.h"

using namespace zindo;

TEST(DriverSound, PositionalEffectReachesTheRearLeftOutputOnly) {
    QTemporaryDir home;
    const QString game = home.path() + "/ZNDVideos/SoundGame";
    ASSERT_TRUE(QDir().mkpath(game + "/ZNDSOUNDS"));
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                                           "-ar", "48000", "-ac", "1", "-c:a", "pcm_s16le", game + "/ZNDSOUNDS/boom.wav"}),
              0);
    const QString capture = home.path() + "/out.raw";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZINDO_HOME", home.path());
    env.insert("ZINDO_RUNTIME_DIR", home.path() + "/rt");
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", capture);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");

    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    ASSERT_TRUE(driver.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (!platform::EndpointExists("ZindoDisplayMain") && t.elapsed() < 20000) QThread::msleep(20);
    platform::EndpointClient c("ZindoDisplayMain");
    // The game's first screen opens the sound device, and loads the game's effects once its
    // first-run timer (one second) has fired.
    ASSERT_EQ(c.sendCopyData(1, R"({"mt":1, "SN":0, "root": "SoundGame"})", 10000), platform::SendResult::Delivered);
    QThread::msleep(1500);
    ASSERT_EQ(c.sendCopyData(1, R"({"mt":402,"SN":0,"ns":BOOM.wav,"sX":-10,"sY":0,"sZ":-5,"vol":100,"sp":""})", 10000),
              platform::SendResult::Delivered);
    QThread::msleep(1200);  // the effect plays in real time on the device
    c.sendCopyData(1, "ZNDX", 10000);
    ASSERT_TRUE(driver.waitForFinished(20000));

    QFile f(capture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    ASSERT_GT(raw.size(), 8 * 4 * 4800) << "the device wrote less than 0.1 s";
    // 8 float channels: front-left, front-right, centre, LFE, rear-left, rear-right, side-left, side-right.
    std::array<float, 8> peak{};
    const auto* s = reinterpret_cast<const float*>(raw.constData());
    const qsizetype frames = raw.size() / 32;
    for (qsizetype i = 0; i < frames; ++i)
        for (int ch = 0; ch < 8; ++ch) peak[ch] = std::max(peak[ch], std::fabs(s[i * 8 + ch]));
    EXPECT_NEAR(peak[4], 0.125f, 0.005f) << "rear-left at the full level of the tone (its peak is 1/8)";
    EXPECT_NEAR(peak[3], peak[4] / 4, 0.02f) << "LFE";
    for (int ch : {0, 1, 2, 5, 7}) EXPECT_LT(peak[ch], 1e-4f) << "channel " << ch;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
