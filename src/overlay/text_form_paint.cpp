// TtextForm: the paint clock, the paint tick and composing the frame (labels, animation copies,
// the statistics bar, rescaling to the window).
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "overlay/game_fonts.h"
#include "overlay/label_render.h"
#include "overlay/text_form.h"

namespace zindo::overlay {

void TtextForm::SetPaintInterval(int PI) {
    // Intervals outside 16..250 ms change nothing, and the current interval stays.
    if (PI < kMinPaintInterval_ms || PI > kMaxPaintInterval_ms) return;
    PaintTimer->setInterval(PI);
}

void TtextForm::useKSTimer(int Value) {
    // Below 11 ms PaintTimer keeps running. The precise timer is made only once; later calls
    // restart it with the new period.
    if (Value < kMinKsInterval_ms) return;  // any longer period is a valid (slow) clock
    PaintTimer->stop();
    if (!ksTimer) ksTimer = clock_.createPreciseTimer([this] { PaintTimerTimer(); });
    ksTimer->start(Value);
}

void TtextForm::StatisticsTick() {
    // The statistics roll at most once per 3000 ms of the monotonic clock: with 40 messages
    // counted, cLast3 becomes 40, cMsgMax the larger of itself and 40, and the three counters
    // restart at zero.
    if (!showStats || clock_.monotonicMs() - lastSystick < 3000) return;
    lastSystick = clock_.monotonicMs();
    cLast3 = cMsgCount;
    cMsgMax = std::max(cMsgMax, cMsgCount);
    cMsgRedraws = cCache = cMsgCount = 0;
    MarkFrameDirty();
}

void TtextForm::PaintTimerTimer() {
    // The animation and statistics steps mark the frame first, so PaintNow composes their changes
    // in the same tick.
    AnimationTick();
    StatisticsTick();
    PaintNow();
}

void TtextForm::PaintNow() {
    // In hooking mode fFrameNeedsUpdate stays set, since only childPaint clears it.
    if (!fFrameNeedsUpdate) return;
    if (hooking) {
        if (frameListener_) frameListener_();  // the screen composes at its own paint
        return;
    }
    childPaint();
}

// A label with a page number below zero shows on every page.
bool TtextForm::Shown(const TFontObject& L) const { return L.fVisible && (L.cPageNum == curPageNum || L.cPageNum < 0); }

// The masks the labels about to be drawn render anew, made together first.
void TtextForm::PrepareTextMasks() {
    // Keys of shown list labels and live animation labels for which PendingTextMask returns a key
    // go to the batch preparer together, before any label draws.
    std::vector<TextMaskKey> wanted;
    const auto want = [&](const TFontObject& L) {
        if (!Shown(L)) return;
        if (std::optional<TextMaskKey> key = PendingTextMask(L)) wanted.push_back(std::move(*key));
    };
    for (const auto& L : LabList) want(*L);
    for (const auto& ani : AniList)
        if (!ani->ended() && ani->aniLabel) want(*ani->aniLabel);
    overlay::PrepareTextMasks(wanted, textMasks_);
}

void TtextForm::DrawLabel(QPainter& painter, TFontObject& L) {
    if (!Shown(L)) return;
    if (L.isImage) {
        DrawPictureLabel(painter, *this, L);
        // The picture's box is grown by one pixel on each side, so the next ClearFrame also clears
        // that border.
        usedRegion_ += QRect(L.drawX + L.marginRotX, L.DrawY + L.marginRotY, L.drawWidth, L.drawHeight).adjusted(-1, -1, 1, 1);
    } else {
        customRenderText(painter, *this, L);
        // With no cached text image nothing is recorded, so the next ClearFrame clears nothing for
        // this label.
        if (!L.fCacheTxt.isNull())
            usedRegion_ += QRect(QPoint(L.drawX + L.marginRotX, L.DrawY + L.marginRotY), L.fCacheTxt.size());
    }
}

// Only what the last composition drew is cleared: the rest of the frame is still transparent.
void TtextForm::ClearFrame() {
    // A size or format change gives a new transparent frame, all of it changed; otherwise only
    // last time's rectangles are zeroed row by row, 4 bytes a pixel: a rect at x 10, y 20, 30 wide
    // and 2 high clears 120 bytes from byte 40 of rows 20 and 21.
    if (cFrame.width() != formwidth || cFrame.height() != formheight || cFrame.format() != QImage::Format_ARGB32_Premultiplied) {
        cFrame = QImage(formwidth, formheight, QImage::Format_ARGB32_Premultiplied);
        cFrame.fill(0);
        changedRegion_ = cFrame.rect();
    } else {
        changedRegion_ = usedRegion_ & cFrame.rect();
        for (const QRect& r : changedRegion_)
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memset(cFrame.scanLine(y) + size_t(r.left()) * 4, 0, size_t(r.width()) * 4);
    }
    // Emptied so that the drawing below collects the new region from nothing.
    usedRegion_ = QRegion();
}

void TtextForm::childPaint() {
    // Retired pictures are freed first, also when the overlay is no DMD and nothing is composed.
    retired_.clear();
    if (!isDMD) return;
    ClearFrame();
    // A zero formwidth or formheight gives a null frame, and nothing is drawn.
    if (cFrame.isNull()) return;
    ++compositions;
    {
        // The painter ends with this block, before RescaleFrame reads cFrame and the listener is
        // told.
        QPainter painter(&cFrame);
        // While isPlayHide no label is drawn, but the statistics bar still is.
        if (!isPlayHide) {
            PrepareTextMasks();
            for (size_t i = 0; i < LabList.size(); ++i) DrawLabel(painter, *LabList[i]);
            // Animation labels draw after every list label, so they lie on top.
            for (auto& ani : AniList)
                if (!ani->ended() && ani->aniLabel) DrawLabel(painter, *ani->aniLabel);
        }
        if (showStats) {
            DrawStatsBar(painter);
            usedRegion_ += QRect(0, 0, formwidth, kStatsBarHeight_px);
        }
    }
    usedRegion_ &= cFrame.rect();
    // The changed region is what ClearFrame zeroed plus what was drawn now.
    changedRegion_ += usedRegion_;
    RescaleFrame();
    fFrameNeedsUpdate = false;
    if (frameListener_) frameListener_();
}

void TtextForm::DrawStatsBar(QPainter& painter) {
    // The bar is drawn into its own image and copied with Source composition, so its opaque pixels
    // replace the frame's instead of blending with the labels under it.
    QImage bar(formwidth, kStatsBarHeight_px, QImage::Format_ARGB32_Premultiplied);
    if (bar.isNull()) return;
    bar.fill(Qt::white);
    {
        QPainter p(&bar);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(MakeLabelFont(QStringLiteral("System"), 25, 0, false));
        p.setPen(Qt::black);
        const QString text = QStringLiteral(" Debug Msgcount :%1 Last 3s # : %2 Max 3s #: %3 label # :%4 redraw # :%5 "
                                            "ImageMem (MB) : %6")
                                 .arg(cMsgCount)
                                 .arg(cLast3)
                                 .arg(cMsgMax)
                                 .arg(LabList.size())
                                 .arg(cMsgRedraws)
                                 .arg(curmemusage());
        p.drawText(QRect(15, 5, formwidth, kStatsBarHeight_px), Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter.save();
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, bar);
    painter.restore();
}

void TtextForm::RescaleFrame() {
    // Without rescaling or a known window size rFrame is dropped, so shownFrame falls back to
    // cFrame at its own size.
    if (!rescaleFrame || windowWidth_ <= 0 || windowHeight_ <= 0) {
        frame_imgsize = cFrame.size();
        rFrame = QImage();
        return;
    }
    frame_imgsize = QSize(windowWidth_, windowHeight_);
    // The aspect ratio is ignored: a 128x32 frame in a 1280x400 window is stretched to fill it.
    rFrame = cFrame.scaled(frame_imgsize, Qt::IgnoreAspectRatio,
                           rescaleFrameQual ? Qt::SmoothTransformation : Qt::FastTransformation);
}

int64_t TtextForm::curmemusage() const {
    int64_t bytes = 0;
    // Each label's picture and both of its cached images count; filecacheImages does not.
    for (const auto& L : LabList) {
        if (L->curImage) bytes += L->curImage->MemoryBytes();
        bytes += L->fCacheImg.sizeInBytes() + L->fCacheTxt.sizeInBytes();
    }
    // Truncated to whole millions of bytes: 2,500,000 bytes show as 2.
    return bytes / 1000000;
}

}  // namespace zindo::overlay
