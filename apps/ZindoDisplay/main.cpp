// ZindoDisplay: the display driver. Starts hidden, takes commands on the endpoint
// "ZindoDisplayMain" (or the caption given as argument 2 in front-end menu mode) and drives
// the screen windows.
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "common/clock.h"
#include "common/line_log.h"
#include "context/driver_context.h"
#include "driver/driver_window.h"
#include "driver_application.h"
#include "platform/desktop_platform.h"
#include "platform/process.h"
#include "screens/screen_factory.h"
#include "video/picture_routines.h"

using namespace zindo;

namespace {
// Fixed for every run and every version of the driver.
constexpr const char* kInstanceId = "ZindoDisplay-6F1C2B7E-3A94-4D8B-9E25-C07A41D3F58B";
}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    // The automation server reads the driver's version to choose the message protocol.
    if (args.value(0) == u"--version") {
        std::printf("ZindoDisplay %s\n", qPrintable(driver::TMainDisplayForm::GetVersionText()));
        return 0;
    }
    const QString arg2 = args.value(1);
    video::LimitDecoderAllocations();

    platform::SingleInstanceLock instance;
    if (arg2.isEmpty()) {
        QString error;
        switch (instance.acquire(QString::fromLatin1(kInstanceId), &error)) {
        case platform::SingleInstanceLock::Result::Acquired: break;
        case platform::SingleInstanceLock::Result::AlreadyRunning: return 0;
        case platform::SingleInstanceLock::Result::Error:
            std::fprintf(stderr, "ZindoDisplay: %s\n", qPrintable(error));
            return 1;
        }
    }

    platform::PrepareDesktopPlatform();
    DriverApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    return DriverApplication::Guarded([&] {
        // Everything the driver's parts share; it outlives the main window and frees the
        // screen windows still open, the game and the sound when it goes.
        context::DriverContext ctx(common::SystemClock());
        ctx.screens.create = [&ctx](int n) { return screens::CreateScreenWindow(n, ctx); };
        ctx.screens.free = screens::FreeScreenWindow;
        driver::TMainDisplayForm form(args, ctx);
        // The loop ends as such: a quit would first ask every window to close, and the main
        // window refuses a close outside the end of the session (it asks for the end instead),
        // so the driver would ask again and again without ever ending.
        QObject::connect(&form, &driver::TMainDisplayForm::terminateRequested, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

        platform::SessionEndSignals sessionEnd;
        QObject::connect(&sessionEnd, &platform::SessionEndSignals::queryEndSession, &form, &driver::TMainDisplayForm::QueryEndSession);
        QObject::connect(&sessionEnd, &platform::SessionEndSignals::endSession, &form, [&form] { form.EndSession(true); });

        QString error;
        if (!form.FormCreate(&error)) {
            std::fprintf(stderr, "ZindoDisplay: %s\n", qPrintable(error));
            return 1;
        }
        common::LogLine(QStringLiteral("Display Platform ") + QGuiApplication::platformName());
        if (form.ConfigMode()) {
            form.show();
            form.FormShow();
        }
        // An end asked for before the loop runs (the setup dialog of "/config" closed, or a
        // disconnect word while it was open) would be lost on the loop's start: none is entered then.
        if (!form.Terminating()) app.exec();
        return 0;
    });
}
