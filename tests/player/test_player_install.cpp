// Installing Zindo on a cabinet: "./zindo install PREFIX" puts the programs, the D-Bus
// activation file and the desktop entries under a temporary prefix; on a private session bus
// that knows only that prefix, the installed ZindoPlayer is started by the bus on a client's
// first call and keeps its data (and the driver's) under $XDG_DATA_HOME/zindo, created on its
// first start, where a game then plays. The .deb made with CPack installs into and is removed
// from a test root with dpkg.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../support/wait_for.h"

namespace {

using zindo::testing::WaitFor;

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Runs a program to its end; its exit code (-1 when it could not run or did not end).
int run(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* output = nullptr,
        int timeout_ms = 300000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QProcessEnvironment installEnv() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZINDO_INSTALL_PRESET", "sanitize");  // the build tree these tests run from
    return env;
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        prefix_ = root_.path() + "/prefix";
    }
    QTemporaryDir root_;
    QString prefix_;
};

TEST_F(Install, IntoAPrefixWithTheActivationFileAndTheDesktopEntries) {
    QString out;
    ASSERT_EQ(run(ZINDO_SOURCE_DIR "/zindo", {"install", prefix_}, installEnv(), &out), 0) << out.toStdString();
    for (const char* program : {"ZindoDisplay", "ZindoPlayer", "zindo-ctl", "zindo-msg"})
        EXPECT_TRUE(QFileInfo(prefix_ + "/bin/" + program).isExecutable()) << program;
    EXPECT_EQ(readText(prefix_ + "/share/dbus-1/services/org.zindo.ZindoPlayer.service"),
              "[D-BUS Service]\nName=org.zindo.ZindoPlayer\nExec=\"" + prefix_ + "/bin/ZindoPlayer\" -Embedding\n");
    const QString setup = readText(prefix_ + "/share/applications/zindo-setup.desktop");
    EXPECT_TRUE(setup.contains("Name=Zindo screen setup\n"));
    EXPECT_TRUE(setup.contains("Exec=\"" + prefix_ + "/bin/ZindoDisplay\" /config\n"));
    EXPECT_TRUE(readText(prefix_ + "/share/zindo/autostart/zindo-display-autostart.desktop")
                    .contains("Exec=\"" + prefix_ + "/bin/ZindoDisplay\"\n"));
    // The COM server for Windows programs under Wine, where it was built, and its install tool.
    EXPECT_TRUE(QFileInfo(prefix_ + "/bin/zindo-wine").isExecutable());
    if (!QLatin1String(ZINDO_WINE_DLL64).isEmpty())
        EXPECT_TRUE(QFileInfo::exists(prefix_ + "/lib/zindo/wine/x86_64/zindo_player_com.dll"));
    if (!QLatin1String(ZINDO_WINE_DLL32).isEmpty())
        EXPECT_TRUE(QFileInfo::exists(prefix_ + "/lib/zindo/wine/i686/zindo_player_com.dll"));
}

TEST_F(Install, APrefixThatCannotBeWrittenIsAClearError) {
    QString out;
    EXPECT_NE(run(ZINDO_SOURCE_DIR "/zindo", {"install", "/proc/zindo-prefix"}, installEnv(), &out), 0);
    EXPECT_TRUE(out.contains("install: cannot write to /proc/zindo-prefix")) << out.toStdString();
}

// A session bus of the test's own whose only service folder is the installed prefix's.
class PrivateBus {
public:
    PrivateBus(const QString& folder, const QString& servicesDir, const QProcessEnvironment& env) {
        const QString config = folder + "/bus.conf";
        writeText(config, QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                         "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                         "<servicedir>%2</servicedir><policy context=\"default\">"
                                         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                         "<allow own=\"*\"/></policy></busconfig>\n")
                              .arg(folder, servicesDir)
                              .toUtf8());
        daemon_.setProcessEnvironment(env);
        daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config});
        if (!daemon_.waitForStarted(5000)) return;
        WaitFor([&] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; }, 10000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

TEST_F(Install, TheBusStartsTheInstalledServerWhichKeepsItsDataUnderXdgDataHome) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    QString out;
    ASSERT_EQ(run(ZINDO_SOURCE_DIR "/zindo", {"install", prefix_}, installEnv(), &out), 0) << out.toStdString();

    // What the bus hands the programs it starts: no ZINDO_HOME, a data home of the test's own.
    const QString dataHome = root_.path() + "/data";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ZINDO_HOME");
    env.remove("DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dataHome);
    PrivateBus bus(root_.path(), prefix_ + "/share/dbus-1/services", env);
    ASSERT_FALSE(bus.address().isEmpty());
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());

    // The first call starts the server; the data folder appears with it.
    const QString data = dataHome + "/zindo";
    ASSERT_FALSE(QFileInfo::exists(data));
    ASSERT_EQ(run(prefix_ + "/bin/zindo-ctl", {"get_isPlaying", "2"}, env, &out, 60000), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo(data).isDir());

    // A game put under the data folder plays on the installed driver.
    const QString clip = data + "/ZNDVideos/Demo/Attract/clip.mp4";
    QDir().mkpath(QFileInfo(clip).path());
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=160x90:r=25:d=20",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", clip}),
              0);
    writeText(data + "/ZindoPlayer.ini", "[INFO2]\r\nScreenXPos=10\r\nScreenYPos=10\r\nScreenWidth=320\r\nScreenHeight=180\r\n");
    writeText(data + "/ZINDODebug.LOG", "");
    QProcess table;
    table.setProcessEnvironment(env);
    table.start(prefix_ + "/bin/zindo-ctl", {"-"});
    ASSERT_TRUE(table.waitForStarted(10000));
    table.write("B2SInit \"\" Demo\nInit 2 Demo\nplaylistadd 2 Attract 0 0\nplaylistplayex 2 Attract \"\" 100 5\n");
    // The driver's line log (in the data folder) shows the clip sent to the screen's player.
    const QString sent = "VLC Sent Media 2 " + clip.toLower();
    EXPECT_TRUE(WaitFor([&] { return readText(data + "/ZINDODebug.LOG").contains(sent); }, 60000))
        << readText(data + "/ZINDODebug.LOG").toStdString();
    table.closeWriteChannel();
    EXPECT_TRUE(table.waitForFinished(30000));
}

// The package of the test's build tree, uncompressed to stay quick, installed into a root of
// the test's own and removed again.
TEST_F(Install, TheDebInstallsAndRemovesCleanlyInATestRoot) {
    for (const char* tool : {"cpack", "dpkg", "dpkg-deb"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << "no " << tool;
    const QString pkg = root_.path() + "/pkg";
    QString out;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ASSERT_EQ(run("cpack", {"-G", "DEB", "--config", ZINDO_BIN_DIR "/../CPackConfig.cmake", "-B", pkg, "-D",
                            "CPACK_DEBIAN_COMPRESSION_TYPE=none", "-D", "CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF"},
                  env, &out),
              0)
        << out.toStdString();
    const QString deb = pkg + "/zindo.deb";
    ASSERT_TRUE(QFileInfo::exists(deb)) << out.toStdString();

    const QString target = root_.path() + "/root";
    const QString admin = target + "/var/lib/dpkg";
    for (const char* sub : {"info", "updates", "triggers"}) QDir().mkpath(admin + "/" + sub);
    writeText(admin + "/status", "");
    const QStringList dpkg = {"--root=" + target, "--force-not-root", "--force-depends", "--force-script-chrootless",
                              "--log=/dev/null"};
    ASSERT_EQ(run("dpkg", dpkg + QStringList{"-i", deb}, env, &out), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo(target + "/usr/bin/ZindoPlayer").isExecutable());
    EXPECT_TRUE(QFileInfo(target + "/usr/bin/ZindoDisplay").isExecutable());
    EXPECT_EQ(readText(target + "/usr/share/dbus-1/services/org.zindo.ZindoPlayer.service"),
              "[D-BUS Service]\nName=org.zindo.ZindoPlayer\nExec=\"/usr/bin/ZindoPlayer\" -Embedding\n");
    EXPECT_TRUE(readText(target + "/usr/share/applications/zindo-setup.desktop").contains("Exec=\"/usr/bin/ZindoDisplay\" /config"));

    ASSERT_EQ(run("dpkg", dpkg + QStringList{"-r", "zindo"}, env, &out), 0) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + "/usr/bin/ZindoPlayer"));
    EXPECT_FALSE(QFileInfo::exists(target + "/usr/share/dbus-1/services/org.zindo.ZindoPlayer.service"));
    EXPECT_FALSE(QFileInfo::exists(target + "/usr/share/applications/zindo-setup.desktop"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
