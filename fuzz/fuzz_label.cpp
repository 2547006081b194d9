// Feeds arbitrary bytes, read as UTF-8, as the special texts of label commands: each line is
// the special of one SetLabel on a fresh overlay, alternately for a text label and for picture
// labels (a still and an animated picture), so both property texts ("mt" 2) and animation
// specials ("mt" 1) reach the labels. Time then moves on through the animations and each step
// is drawn, so every value a text leaves behind is used as the renderer uses it.
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/clock.h"
#include "fuzz_support.h"
#include "overlay/text_form.h"

namespace {

constexpr int kMaxSpecials = 8;

// The overlay's picture folder with the pictures the labels show.
QString pictureFolder() {
    const QString folder = zindo::fuzz::ScratchDir() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    for (const char* name : {"still.png", "anim.gif"})
        QFile::copy(QStringLiteral(ZINDO_FUZZ_DATA_DIR "/") + QLatin1String(name), folder + u'/' + QLatin1String(name));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);  // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zindo;
    static const QString folder = pictureFolder();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList specials = text.split(u'\n');
    if (specials.size() > kMaxSpecials) return 0;

    common::ManualClock clock;
    auto form = std::make_unique<overlay::TtextForm>(folder, clock);
    form->cFrameInit(320, 180, false);
    form->AddLabel(QStringLiteral("text"), QStringLiteral("DejaVu Sans"), 10, 0xFFFFFF, 0, 0, 0, 10, 10, 0, 1);
    form->AddLabel(QStringLiteral("still"), QString(), 10, 0, 0, 1, 1, 50, 50, 0, 1);
    form->AddLabel(QStringLiteral("anim"), QString(), 10, 0, 0, 1, 1, 50, 50, 0, 1);
    form->SetLabel(QStringLiteral("text"), QStringLiteral("SCORE 1,000"), 1, QString());
    form->SetLabel(QStringLiteral("still"), QStringLiteral("still.png"), 1, QString());
    form->SetLabel(QStringLiteral("anim"), QStringLiteral("anim.gif"), 1, QString());
    static const QString labels[3] = {QStringLiteral("text"), QStringLiteral("anim"), QStringLiteral("still")};
    for (qsizetype i = 0; i < specials.size(); ++i) {
        form->SetLabel(labels[i % 3], QStringLiteral("`u`"), 1, specials[i]);  // caption unchanged
        form->PaintNow();
    }
    for (int step = 0; step < 4; ++step) {
        clock.advance(150);
        form->PaintNow();
    }
    return 0;
}
