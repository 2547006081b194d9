// zindo-test-window: opens windows of a known title and colour, as another program would that a
// game starts over one of its screens (the demo and the tests look for them by title).
//   zindo-test-window [--caption TEXT] [--colour NAME] [--rect WxH+X+Y] [--count N]
// (Not "--title" or "--geometry": Qt takes those for its first window and hides them from us.)
// Every window is filled with the colour and shows its title in the middle; closing any window
// (or the window manager's close request) ends the program. Exit 64 on a bad argument.
#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The most windows one run opens: enough for a program that floods the desktop.
constexpr int kMaxWindows = 1000;

class ColourWindow : public QWidget {
public:
    ColourWindow(const QString& title, const QColor& colour) : colour_(colour) {
        setWindowTitle(title);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour_);
        p.setPen(colour_.lightness() > 128 ? Qt::black : Qt::white);
        QFont f = p.font();
        f.setPixelSize(std::max(10, height() / 8));
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, windowTitle());
    }

private:
    QColor colour_;
};

// "WxH+X+Y" (the position optional) as a rectangle; an empty one when it does not read.
QRect ParseGeometry(const QString& text) {
    const auto m = QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})(?:\\+(\\d{1,5})\\+(\\d{1,5}))?$")).match(text);
    if (!m.hasMatch()) return {};
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w < 1 || h < 1) return {};
    return QRect(m.captured(3).toInt(), m.captured(4).toInt(), w, h);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"caption", "window title", "text", "Zindo Test Window"},
                       {"colour", "fill colour (a name or #rrggbb)", "name", "orange"},
                       {"rect", "size and place, WxH+X+Y", "rect", "320x180+40+40"},
                       {"count", "how many windows of that title", "n", "1"}});
    parser.addHelpOption();
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "zindo-test-window: %s\n", qPrintable(parser.errorText()));
        return 64;
    }
    if (parser.isSet("help")) parser.showHelp(0);
    const QColor colour = QColor::fromString(parser.value("colour"));
    const QRect place = ParseGeometry(parser.value("rect"));
    bool countOk = false;
    const int count = parser.value("count").toInt(&countOk);
    if (!colour.isValid() || place.isEmpty() || !countOk || count < 1 || count > kMaxWindows) {
        std::fprintf(stderr, "zindo-test-window: bad --colour, --rect or --count\n");
        return 64;
    }
    const QString title = parser.value("caption");
    std::vector<std::unique_ptr<ColourWindow>> windows;
    for (int i = 0; i < count; ++i) {
        windows.push_back(std::make_unique<ColourWindow>(title, colour));
        windows.back()->setGeometry(place);
        windows.back()->show();
    }
    return app.exec();
}
