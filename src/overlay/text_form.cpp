/*
 * Lays out the overlay's labels and switches their pages. LabList holds the labels in drawing
 * order, and cFrameInit sets the frame size and the vertical scale that FontPixels and UpdatePos
 * use. SetLabel updates caption, colour and visibility, and passes names with a picture extension
 * to CheckLoadImage. That function loads through myLoadFromFile, which has a cache and a memory
 * budget shared by all labels. SetPageNum and PageTimerTimer show a page for a time and then
 * return to DefPageNum, and most changes end in MarkFrameDirty.
 */
#include "overlay/text_form.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "common/debug_trace.h"
#include "common/line_log.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "overlay/game_fonts.h"
#include "overlay/label_render.h"

namespace zindo::overlay {

namespace {

// A caption of exactly this text keeps the label's text and only sets its visibility.
const QString kUnchangedCaption = QStringLiteral("`u`");

// Round half to even into the int range.
int RoundPx(double v) {
    const int64_t r = common::RoundHalfEven(v);
    return static_cast<int>(std::clamp<int64_t>(r, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

// The colour after a caption's "|": a decimal number ("$" or "0x" for hexadecimal); 0xFF8000
// when it is not a number.
uint32_t ParseColourSuffix(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    // E.g. "$FF" and "0xff" give 255 and "128" gives 128; negative values down to the int32
    // minimum are accepted and wrap, so "-1" gives 0xFFFFFFFF.
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) return 0xFF8000;
    return static_cast<uint32_t>(v);
}

}  // namespace

// The folder is normalised and ends in a slash, so imageFolder_ + name forms a path; the paint
// timer runs at once, the page timer only while a page has a time.
TtextForm::TtextForm(QString imageFolder, common::Clock& clock)
    : imageFolder_(common::WithTrailingSlash(common::NormalizeSeparators(imageFolder))), clock_(clock) {
    lastSystick = clock_.monotonicMs();
    PageTimer = clock_.createTimer([this] { PageTimerTimer(); });
    PaintTimer = clock_.createTimer([this] { PaintTimerTimer(); });
    PaintTimer->start(kPaintTimerInterval_ms);
}

TtextForm::~TtextForm() {
    PageTimer->stop();
    PaintTimer->stop();
    ksTimer.reset();
    ClearAnis(QString());
    LabList.clear();
    filecacheImages.clear();
    retired_.clear();
}

int TtextForm::FontPixels(double size) const {
    // Size is a percentage of the frame height scaled by yScale: size 5 at height 600 with yScale
    // 1 gives 30 px, clamped to 1..kMaxLabelFontHeight_px.
    return std::clamp(RoundPx(size / 100.0 * formheight * yScale), 1, kMaxLabelFontHeight_px);
}

void TtextForm::cFrameInit(int pWidth, int pHeight, bool forceRescale) {
    pWidth = std::max(pWidth, 10);
    pHeight = std::max(pHeight, 10);
    // Reads the previous frame size, before it is replaced below: a forced rescale from a frame
    // under 300,000 pixels sets rescaleFrameQual.
    if (forceRescale && static_cast<int64_t>(formwidth) * formheight < 300000) rescaleFrameQual = true;
    formwidth = pWidth;
    formheight = pHeight;
    // Width over height relative to 16:9: 1920 x 1080 gives about 1.0 and 1280 x 1024 about 0.70;
    // values within 5% of 1 snap to 1, and the result is capped at 1.5.
    yScale = pWidth / 1.7777777 / pHeight;
    if (yScale > 0.95 && yScale < 1.05) yScale = 1.0;
    if (yScale > 1.5) yScale = 1.5;
    common::DebugTrace(QStringLiteral("YScale for Overlay is ") + QString::number(yScale, 'g', 15));
    // Only a forced call whose frame differs from the window by 5 px or more in either dimension
    // sets rescaleFrame.
    rescaleFrame = forceRescale && !(std::abs(windowWidth_ - formwidth) < 5 && std::abs(windowHeight_ - formheight) < 5);
    if (common::FileExistsCI(imageFolder_ + QStringLiteral("zndstats.txt"))) showStats = true;
    EnsureBackgroundLabel();
    for (auto& label : LabList) {
        label->lformwidth = formwidth;
        label->lformheight = formheight;
    }
    MarkFrameDirty();
}

void TtextForm::EnsureBackgroundLabel() {
    // The spellings differ only in case; FindFontObject and AddLabel upper-case names.
    if (FindFontObject(QStringLiteral("pBackground"))) return;
    AddLabel(QStringLiteral("pBACKGROUND"), QStringLiteral("system"), 50, 255, 0, 1, 1, 0, 0, -1, 1);
    // First in the list: drawn at the bottom.
    std::rotate(LabList.begin(), LabList.end() - 1, LabList.end());
}

TFontObject* TtextForm::AddLabel(const QString& Labelname, const QString& Fontname, double Size, uint32_t Lcolor,
                                 double angle, int xAlign_, int YAlign_, double xMargin, double yMargin, int PageNum,
                                 int lVis) {
    auto label = std::make_unique<TFontObject>(this);
    TFontObject& L = *label;
    if (!Fontname.isEmpty()) L.cFont.Name = Fontname;
    L.cName = Labelname.toUpper();
    L.cFont.Quality = 3;
    const int px = FontPixels(Size);
    L.cFont.Size = px;
    L.cFont.Height = px;
    L.cFont.Color = Lcolor;
    // The angle is in tenths of a degree and turned the other way: 900 gives 90 and curRotate 270.
    if (angle != 0) L.curRotate = 360 - static_cast<int>(common::RoundHalfEven(angle / 10) % 360);
    L.SetVisible(lVis == 1);
    L.cPageNum = PageNum;
    L.defColor = Lcolor;
    L.Xpos = xMargin;
    L.YPos = yMargin;
    L.xAlign = xAlign_;
    L.YAlign = YAlign_;
    L.defVisible = lVis == 1;
    L.cText.clear();
    LabList.push_back(std::move(label));
    UpdatePos(L);
    isDMD = true;
    ++cMsgCount;
    MarkFrameDirty();
    return &L;
}

// Linear search where the first match wins; it also sets the found label's cLabIndex to its
// current position, which SetLabel reads.
TFontObject* TtextForm::FindFontObject(const QString& lblName) {
    const QString name = lblName.toUpper();
    for (size_t i = 0; i < LabList.size(); ++i) {
        if (LabList[i]->cName == name) {
            LabList[i]->cLabIndex = static_cast<int>(i);
            return LabList[i].get();
        }
    }
    return nullptr;
}

void TtextForm::SetLabel(const QString& Labelname, const QString& lCaption, int lVisible, const QString& Special) {
    ++cMsgCount;
    if (isPlayHide) return;
    curLabListIndex = -1;
    TFontObject* found = FindFontObject(Labelname);
    if (!found) {
        MarkFrameDirty();
        return;
    }
    TFontObject& L = *found;
    curLabListIndex = L.cLabIndex;
    if (lCaption == kUnchangedCaption) {
        L.SetVisible(lVisible == 1);
    } else {
        QString caption = lCaption;
        caption.replace(QLatin1Char('~'), padTextAlways ? QStringLiteral(" \r ") : QStringLiteral("\r"));
        // Text after the first | is the colour: "Score|$00FF00" shows "Score" in 0x00FF00, and
        // changed is set only when the colour differs.
        const int bar = caption.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            const uint32_t colour = ParseColourSuffix(caption.mid(bar + 1));
            if (colour != L.cFont.Color) L.changed = true;
            L.cFont.Color = colour;
            caption.truncate(bar);
        }
        if (caption != L.lastText) {
            L.lastText = caption;
            L.changed = true;
        }
        L.cText = caption;
        CheckLoadImage(L);
        // Padding comes after CheckLoadImage so the spaces do not alter the file name it looks up.
        if (padTextAlways && !L.isImage) L.cText = QLatin1Char(' ') + L.cText + QLatin1Char(' ');
        // When the text length changes the zoom is reset, so UpdatePos shrinks the font again from
        // its full height.
        if ((L.autoSizeW > 0 || L.autoSizeH > 0) && L.cText.size() != L.autosizeLen) {
            L.cZoomFactor = 0;
            L.autosizeLen = static_cast<int>(L.cText.size());
        }
        UpdatePos(L);
        if (L.cPageNum == curPageNum) L.SetVisible(lVisible == 1);
    }
    if (!Special.isEmpty()) ProcessSpecialMsg(L, Special);
    if (L.changed) ++cMsgRedraws;
    // A label the special marked for disposal is removed here; L is destroyed with it and is not
    // touched afterwards.
    if (curLabListIndex >= 0 && L.DoDispose) {
        // The special may have moved the label in the drawing order: find it again.
        ForgetLabel(&L);
        auto it = std::find_if(LabList.begin(), LabList.end(), [&](const auto& p) { return p.get() == &L; });
        if (it != LabList.end()) LabList.erase(it);
    }
    MarkFrameDirty();
}

void TtextForm::CheckLoadImage(TFontObject& L) {
    const QString n = L.cText.toLower();
    // The same picture again: nothing is reloaded and the name is not shown as text.
    if (!L.imgFileName.isEmpty() && L.imgFileName == imageFolder_ + n) {
        L.cText.clear();
        return;
    }
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? n.mid(dot) : QString();
    // The list starts with ".," so a bare "." matches at index 0 and is refused; an extension
    // found from index 2 on counts as a picture.
    if (ext.isEmpty() || QStringLiteral(".,.png,.gif,.jpg,.agif,.jpeg,.apng").indexOf(ext) < 2) return;
    // A missing file drops any picture the label had; either way the text is cleared, so the name
    // is not drawn.
    if (common::FileExistsCI(imageFolder_ + n)) {
        if (L.curImage) {
            // Another picture replaces the old one: the label keeps its visibility.
            const bool visible = L.fVisible;
            L.DropImage();
            L.fVisible = visible;
        }
        L.imgFileName = imageFolder_ + n;
        myLoadFromFile(L, n);
        if (L.curImage) {
            if (L.initRescale) {
                L.drawWidth = L.defWidth = L.curImage->Width();
                L.drawHeight = L.defHeight = L.curImage->Height();
            }
            L.curImage->FNewFrame = [this] { MarkFrameDirty(); };
            TFontObject* labelPtr = &L;
            L.curImage->FAniEnd = [labelPtr] { labelPtr->AniGifEnd(); };
        }
        L.isImage = true;
        L.changed = true;
    } else if (L.curImage) {
        L.DropImage();
    }
    L.cText.clear();
}

void TtextForm::myLoadFromFile(TFontObject& L, const QString& n) {
    // Only names containing "_." use the cache, e.g. "logo_.png"; a cache hit is copied and
    // returns before the budget check and the background sizing.
    const bool cacheable = n.contains(QStringLiteral("_."));
    TVampImage* cached = nullptr;
    if (cacheable) {
        auto it = filecacheImages.find(n);
        if (it != filecacheImages.end()) cached = it->second.get();
    }
    if (!L.curImage) L.curImage = std::make_shared<TVampImage>(clock_);
    if (cached) {
        L.curImage->Assign(*cached);
        return;
    }
    L.curImage->LoadFile(common::ResolvePath(imageFolder_ + n));
    KeepWithinPictureBudget(L, n);
    // The background picture is stretched to the frame, and the label's sizes follow the frame.
    if (L.cName == QLatin1String(kBackgroundLabel)) {
        if (L.curImage->Width() != formwidth || L.curImage->Height() != formheight)
            L.curImage->setsize(formwidth, formheight);
        L.drawWidth = L.defWidth = formwidth;
        L.drawHeight = L.defHeight = formheight;
    }
    // Only pictures that decoded are kept: a broken file is tried again next time.
    if (cacheable && L.curImage->isValidImg) {
        auto copy = std::make_unique<TVampImage>(clock_);
        copy->Assign(*L.curImage);
        filecacheImages[n] = std::move(copy);
    }
}

void TtextForm::KeepWithinPictureBudget(TFontObject& L, const QString& n) {
    // The new picture is summed with every other label's picture; above pictureBudgetBytes_ only
    // the new one is logged and unloaded.
    if (!L.curImage->isValidImg) return;
    int64_t bytes = L.curImage->MemoryBytes();
    for (const auto& other : LabList)
        if (other.get() != &L && other->curImage) bytes += other->curImage->MemoryBytes();
    if (bytes <= pictureBudgetBytes_) return;
    common::LogLine(QStringLiteral("Picture refused, the overlay's pictures would pass %1 MiB: %2")
                        .arg(pictureBudgetBytes_ / (1024 * 1024))
                        .arg(n));
    L.curImage->Unload();
}

void TtextForm::UpdatePos(TFontObject& L, bool measureText) {
    if (measureText && !L.isImage) {
        const QString text = L.cText.isEmpty() ? QStringLiteral(" ") : L.cText;
        constexpr int kMinAutoSizeHeight_px = 6;
        // Each pass that is wider than autoSizeW or higher than autoSizeH (limits above 8 only)
        // lowers the zoom by 2 px, e.g. 30, 28, 26, ..., until it fits or reaches 6 px.
        while (true) {
            const int h = std::clamp(L.cFont.Height + L.cZoomFactor, 1, kMaxLabelFontHeight_px);
            const QSize size = MeasureLabelText(MakeLabelFont(L.cFont.Name, h, L.cFont.Style, false), text, L.xAlign);
            L.drawWidth = size.width();
            L.drawHeight = size.height();
            const bool tooWide = L.autoSizeW > 8 && L.drawWidth > L.autoSizeW;
            const bool tooHigh = L.autoSizeH > 8 && L.drawHeight > L.autoSizeH;
            if (!(tooWide || tooHigh) || h <= kMinAutoSizeHeight_px) break;
            L.cZoomFactor -= 2;
            L.changed = true;
        }
    }
    // Align 0 puts the near edge at the position (default 0), 1 the centre (default mid-extent), 2
    // the far edge (default the extent); extent 800, Xpos 50 and a centred 100 px label give drawX
    // 350.
    auto place = [](int align, double pos, bool given, int extent, int size, int& draw, int& marginRot) {
        const int at = RoundPx(pos / 100.0 * extent);
        switch (align) {
        case 0: draw = given ? at : 0; break;
        case 1:
            draw = (given ? at : RoundPx(extent * 0.5)) - size / 2;
            marginRot = 0;
            break;
        case 2: draw = (given ? at : extent) - size; break;
        case 3: draw = at; break;
        default: break;
        }
    };
    place(L.xAlign, L.Xpos, L.Xpos != 0 || L.v2, L.lformwidth, L.drawWidth, L.drawX, L.marginRotX);
    place(L.YAlign, L.YPos, L.YPos != 0 || L.v2, L.lformheight, L.drawHeight, L.DrawY, L.marginRotY);
    if (L.ShadowType == 2) {
        L.drawX -= 2 * L.Shadow_xOffset;
        L.DrawY -= 2 * L.Shadow_yOffset;
    }
    L.drawWidth = std::max(L.drawWidth, 4);
    L.drawHeight = std::max(L.drawHeight, 4);
}

void TtextForm::SetPageNum(int PageNum, int Seconds, const QString& Special) {
    ++cMsgCount;
    if (isPlayHide) return;
    // Values up to 500 are seconds, larger ones milliseconds: 10 gives 10,000 ms and 3000 stays
    // 3000 ms.
    int64_t ms = Seconds <= 500 ? int64_t(Seconds) * 1000 : Seconds;
    ms = std::clamp<int64_t>(ms, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
    const QString special = Special.toLower();
    if (special == QLatin1String("hidehudplay")) {
        // stopFeature tells ZndMediaStopped what to restore; hidehudplay also hides the background
        // label at once.
        stopFeature = 1;
        SetLabel(QStringLiteral("pBackGround"), kUnchangedCaption, 0, QString());
    } else if (special == QLatin1String("returnplay")) {
        stopFeature = 2;
    } else {
        stopFeature = 0;
    }
    // These only set the visibility of labels on that page, when its number is 0 or more, without
    // switching page.
    if (Special == QLatin1String("forceshow") || Special == QLatin1String("forcehide")) {
        const bool show = Special == QLatin1String("forceshow");
        for (auto& L : LabList)
            if (L->cPageNum == PageNum && L->cPageNum >= 0) L->SetVisible(show ? L->defVisible : false);
        MarkFrameDirty();
        return;
    }
    // The current page again without a stop feature: animations are cleared and a running
    // countdown is extended by ms instead of restarted.
    if (PageNum == curPageNum && stopFeature == 0) {
        ClearAnis(QString());
        if (PageTimer->isActive()) AutoClosePage = static_cast<int>(std::clamp<int64_t>(
                                       int64_t(AutoClosePage) + ms, 0, std::numeric_limits<int>::max() / 2));
        return;
    }
    PageTimer->stop();
    curPageNum = PageNum;
    ClearAnis(QString());
    for (auto& L : LabList) {
        if (L->cPageNum != PageNum) continue;
        if (special == QLatin1String("clear")) {
            L->cText = QStringLiteral(" ");
            L->changed = true;
        }
        // Labels with dodefault get their default visibility back, only on pages above 1.
        if (L->dodefault && PageNum > 1) L->SetVisible(L->defVisible);
    }
    if (ms > 0) {
        AutoClosePage = static_cast<int>(ms);
        PageTimer->start(kPageTimerInterval_ms);
    } else {
        AutoClosePage = 0;
        if (PageNum >= 0) DefPageNum = PageNum;
    }
    MarkFrameDirty();
}

void TtextForm::PageTimerTimer() {
    AutoClosePage -= kPageTimerInterval_ms;
    if (AutoClosePage <= 0) {
        // This stop is needed when DefPageNum is already the current page, because SetPageNum then
        // returns before stopping the timer.
        SetPageNum(DefPageNum, 0, QString());
        PageTimer->stop();
    }
}

void TtextForm::ZndMediaStopped() {
    // The SetPageNum call resets stopFeature to 0 because its special is empty, so one media stop
    // restores only once.
    if (stopFeature == 1) {
        SetPageNum(DefPageNum, 0, QString());
        SetLabel(QStringLiteral("pBackGround"), kUnchangedCaption, 1, QString());
    } else if (stopFeature == 2) {
        SetPageNum(DefPageNum, 0, QString());
    }
}

void TtextForm::HideDuringPlay(bool vis) {
    isPlayHide = vis;
    if (showListener_) showListener_(!vis);
}

uint8_t TtextForm::GetAlpha(uint8_t cAlpha) const {
    if (!myAlphaBlendMode) return cAlpha;
    // With blend mode on, alpha is scaled by myAlphaBlend / 255: 200 with a blend of 128 gives
    // 100.
    return static_cast<uint8_t>(common::RoundHalfEven(cAlpha * myAlphaBlend / 255.0));
}

void TtextForm::RetireImage(std::shared_ptr<TVampImage> image) {
    if (image) retired_.push_back(std::move(image));
}

}  // namespace zindo::overlay
