// zindo-msg: sends texts to a named endpoint or listens on one, for people and tests.
//   zindo-msg send [--legacy] [--channel N] [--timeout MS] CAPTION TEXT
//       exit 0 delivered, 1 no such endpoint, 2 time-out, 3 other failure, 64 usage
//   zindo-msg close CAPTION          posts the close request
//   zindo-msg listen CAPTION         prints each received text on its own line until killed or
//                                    asked to close (as a driver window closes on the request)
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "platform/endpoint.h"

using namespace zindo::platform;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zindo-msg send [--legacy] [--channel N] [--timeout MS] CAPTION TEXT\n"
                 "       zindo-msg close CAPTION\n"
                 "       zindo-msg listen CAPTION\n");
    return 64;
}

int exitCode(SendResult r) {
    switch (r) {
    case SendResult::Delivered: return 0;
    case SendResult::NoEndpoint: return 1;
    case SendResult::Timeout: return 2;
    default: return 3;
    }
}

int runSend(const QStringList& args) {
    bool legacy = false;
    uint32_t channel = 1;
    int timeout_ms = 3000;
    int i = 0;
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--legacy") {
            legacy = true;
        } else if (a == u"--channel" && i + 1 < args.size()) {
            channel = args[++i].toUInt();
        } else if (a == u"--timeout" && i + 1 < args.size()) {
            timeout_ms = args[++i].toInt();
        } else {
            break;
        }
    }
    if (args.size() - i != 2) return usage();
    EndpointClient client(args[i]);
    const QString text = args[i + 1];
    const SendResult r = legacy ? client.postPipeMsg(text, timeout_ms) : client.sendCopyData(channel, text.toUtf8(), timeout_ms);
    if (r == SendResult::TooLarge) std::fprintf(stderr, "zindo-msg: text longer than %d bytes\n", kMaxCopyDataBytes);
    return exitCode(r);
}

int runListen(QCoreApplication& app, const QString& caption) {
    EndpointServer server(caption, [](const ReceivedMessage& m) {
        if (m.kind == MessageKind::Close) {
            QCoreApplication::quit();
            return;
        }
        QString text = QString::fromUtf8(m.bytes);
        if (m.kind == MessageKind::PipeMsg) text = CutToAtom(text, kPipeReadMaxChars);
        const QByteArray out = text.toUtf8();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    QString error;
    if (!server.listen(&error)) {
        std::fprintf(stderr, "zindo-msg: cannot listen on %s: %s\n", qPrintable(caption), qPrintable(error));
        return 1;
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) return usage();
    const QString cmd = args.takeFirst();
    if (cmd == u"send") return runSend(args);
    if (cmd == u"close" && args.size() == 1) return exitCode(EndpointClient(args[0]).postClose());
    if (cmd == u"listen" && args.size() == 1) return runListen(app, args[0]);
    return usage();
}
