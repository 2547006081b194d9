// The display driver's application object: every exception that reaches the event loop ends
// in "ZindoDisplayError.log" (one line, replaced) and an immediate exit with code 0; so does
// one raised while the driver starts or shuts down around the loop (Guarded). GUI thread only.
#pragma once

#include <QApplication>
#include <exception>

namespace zindo {

class DriverApplication : public QApplication {
public:
    DriverApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

    // Writes the error file in the program folder and ends the process at once.
    [[noreturn]] static void AppException(const QString& message);

    // Runs the start, the loop and the shut-down of the driver: an error raised outside the
    // event loop (a log line written before exec, for one) ends the same way as one inside it.
    template <class Body>
    static int Guarded(Body&& body) {
        try {
            return body();
        } catch (const std::exception& e) {
            AppException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            AppException(QStringLiteral("Unknown exception"));
        }
    }
};

}  // namespace zindo
