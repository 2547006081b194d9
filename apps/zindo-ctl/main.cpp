// zindo-ctl: calls the automation interface of ZindoPlayer on the session bus, for people and
// scripts. The server is started by the bus when it does not run.
//   zindo-ctl METHOD [ARG...]   one call on a fresh object; prints its result
//   zindo-ctl -                 one call per line of standard input ("METHOD ARG..."), all on
//                               one object; prints one result line per call
// Arguments are read as the method's signature asks (i: integer, s: text, d: number with a
// "." decimal point); quote with "..." or '...' (an empty text is ""). Results print as their
// value, arrays as blank-separated values, nothing as an empty line. A failed call prints the
// bus error on standard error; the exit code is then 1 (64 for bad usage).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "player/pin_display_interface.h"

using namespace zindo;

namespace {

constexpr int kCallTimeout_ms = 60000;  // covers the server's wait for a starting driver

int usage() {
    std::fprintf(stderr, "usage: zindo-ctl METHOD [ARG...]\n       zindo-ctl -    (lines \"METHOD ARG...\" on standard input)\n");
    return 64;
}

// Splits a line like a shell does for words: blanks separate, "..." and '...' group (an empty
// pair gives an empty word), a backslash keeps the next character (not inside '...').
std::optional<QStringList> SplitWords(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else if (c == u'\\' && quote == u'"' && i + 1 < line.size()) word += line[++i];
            else word += c;
        } else if (c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            inWord = true;
        } else if (c == u'\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!quote.isNull()) return std::nullopt;
    if (inWord) words << word;
    return words;
}

QString FormatValue(const QVariant& v) {
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        QStringList parts;
        arg.beginArray();
        while (!arg.atEnd()) {
            QVariant item = arg.asVariant();
            if (item.userType() == qMetaTypeId<QDBusVariant>()) item = item.value<QDBusVariant>().variant();
            parts << item.toString();
        }
        arg.endArray();
        return parts.join(u' ');
    }
    if (v.userType() == qMetaTypeId<QDBusVariant>()) return v.value<QDBusVariant>().variant().toString();
    if (v.userType() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : v.toList()) parts << FormatValue(item);
        return parts.join(u' ');
    }
    return v.toString();
}

class Session {
public:
    explicit Session(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool create(QString* error) {
        const QDBusMessage reply = callFactory(QStringLiteral("Create"), {});
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            return false;
        }
        path_ = reply.arguments().value(0).value<QDBusObjectPath>().path();
        return true;
    }

    void release() {
        if (!path_.isEmpty()) callFactory(QStringLiteral("Release"), {QVariant::fromValue(QDBusObjectPath(path_))});
        path_.clear();
    }

    // Runs one call; the printed result, or nullopt with *error set.
    std::optional<QString> call(const QStringList& words, QString* error) {
        const player::PinDisplayMethod* m = player::FindPinDisplayMethod(words.value(0));
        if (!m) {
            *error = QStringLiteral("unknown method %1").arg(words.value(0));
            return std::nullopt;
        }
        const QString sig = QLatin1String(m->in);
        if (words.size() - 1 != sig.size()) {
            *error = QStringLiteral("%1 takes %2 argument(s) (%3), got %4").arg(words[0]).arg(sig.size()).arg(sig).arg(words.size() - 1);
            return std::nullopt;
        }
        QVariantList args;
        for (qsizetype i = 0; i < sig.size(); ++i) {
            const QString& w = words[i + 1];
            bool ok = true;
            if (sig[i] == u'i') args << w.toInt(&ok);
            else if (sig[i] == u'd') args << w.toDouble(&ok);
            else args << w;
            if (!ok) {
                *error = QStringLiteral("%1: argument %2 (%3) is not a number").arg(words[0]).arg(i + 1).arg(w);
                return std::nullopt;
            }
        }
        QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(player::kBusName), path_, QLatin1String(player::kPinDisplayInterface), words[0]);
        msg.setArguments(args);
        const QDBusMessage reply = bus_.call(msg, QDBus::Block, kCallTimeout_ms);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            return std::nullopt;
        }
        QStringList out;
        for (const QVariant& v : reply.arguments()) out << FormatValue(v);
        return out.join(u' ');
    }

private:
    QDBusMessage callFactory(const QString& method, const QVariantList& args) {
        QDBusMessage msg = QDBusMessage::createMethodCall(QLatin1String(player::kBusName), QLatin1String(player::kFactoryPath), QLatin1String(player::kFactoryInterface), method);
        msg.setArguments(args);
        return bus_.call(msg, QDBus::Block, kCallTimeout_ms);
    }

    QDBusConnection bus_;
    QString path_;
};

void PrintLine(FILE* f, const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::fflush(f);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) return usage();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        PrintLine(stderr, QStringLiteral("zindo-ctl: no session bus: ") + bus.lastError().message());
        return 1;
    }
    Session session(bus);
    QString error;
    if (!session.create(&error)) {
        PrintLine(stderr, QStringLiteral("zindo-ctl: ") + error);
        return 1;
    }
    int rc = 0;
    auto run = [&](const QStringList& words) {
        if (const std::optional<QString> result = session.call(words, &error)) {
            PrintLine(stdout, *result);
        } else {
            PrintLine(stderr, QStringLiteral("zindo-ctl: ") + error);
            rc = 1;
        }
    };
    if (args == QStringList{QStringLiteral("-")}) {
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line)) {
            const std::optional<QStringList> words = SplitWords(line);
            if (!words) {
                PrintLine(stderr, QStringLiteral("zindo-ctl: unbalanced quote in: ") + line);
                rc = 1;
                continue;
            }
            if (words->isEmpty() || words->front().startsWith(u'#')) continue;
            run(*words);
        }
    } else {
        run(args);
    }
    session.release();
    return rc;
}
