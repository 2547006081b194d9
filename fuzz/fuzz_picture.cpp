// Feeds arbitrary bytes as a label picture file: the first byte picks the file's extension
// (animated ".gif"/".png"/".apng" go through the multi-frame decoder, ".bmp"/".jpg" are stills),
// the rest are the file. The loader's size, area, frame and memory checks must refuse what they
// cannot hold; whatever loads is run through its frames.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/clock.h"
#include "fuzz_support.h"
#include "overlay/picture_decoder.h"
#include "overlay/vamp_image.h"
#include "video/picture_routines.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);  // lives for the whole run
    zindo::video::LimitDecoderAllocations();  // as the driver does at start-up
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zindo;
    static const char* const kExtensions[] = {".gif", ".png", ".apng", ".bmp", ".jpg"};
    if (size < 1 || zindo::fuzz::ScratchDir().isEmpty()) return 0;
    const QString path = zindo::fuzz::ScratchDir() + QStringLiteral("/picture") + QLatin1String(kExtensions[data[0] % 5]);
    if (!zindo::fuzz::WriteWholeFile(path, QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))))
        return 0;
    common::ManualClock clock;
    overlay::TVampImage image(clock);
    image.LoadFile(path);
    if (!image.isValidImg) return 0;
    (void)image.GetBitMap();
    image.setsize(37, 23);
    image.StartAnimationTimer(30);
    for (int step = 0; step < 4; ++step) {
        clock.advance(100);
        (void)image.GetBitMap();
    }
    return 0;
}
