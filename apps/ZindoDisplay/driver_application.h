// The display driver's application object: every exception that reaches the event loop ends
// in "ZindoDisplayError.log" (one line, replaced) and an immediate exit with code 0.
// GUI thread only.
#pragma once

#include <QApplication>

namespace zindo {

class DriverApplication : public QApplication {
public:
    DriverApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

    // Writes the error file in the program folder and ends the process at once.
    [[noreturn]] static void AppException(const QString& message);
};

}  // namespace zindo
