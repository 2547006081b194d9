// TFontObject: one label of a label overlay - a line of text with its font, shadow, gradient and
// filter, or a picture - with its page, alignment, placed rectangle and rendering caches. Owned
// by its overlay's label list; owns its picture (unless imageFree is false) and its caches.
// GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

#include "overlay/vamp_image.h"

namespace zindo::overlay {

class TtextForm;

// Defaults of new labels, changed by the screens' custom commands; the driver context holds the
// one set every overlay reads.
struct LabelDefaults {
    bool shadowOn = false;            // new labels get shadow type 1
    uint32_t shadowColor = 0x808080;  // COLORREF
    int quality = 1;                  // smoothing level of new labels
};
inline constexpr LabelDefaults kBuiltInLabelDefaults{};

// A label's font. Colours are COLORREF values 0x00BBGGRR.
struct LabelFont {
    QString Name;         // face; empty: the platform default
    int Size = 0;         // as set, in points
    int Height = 16;      // cell height in pixels
    uint32_t Color = 0;
    int Style = 0;        // bold 1, italic 2, underline 4
    int Quality = 0;      // font quality value 0-6 (3: not antialiased)
};

enum class LabelAlignment { Left, Right, Centre };

class TFontObject {
public:
    explicit TFontObject(TtextForm* parent);
    ~TFontObject();
    TFontObject(const TFontObject&) = delete;
    TFontObject& operator=(const TFontObject&) = delete;

    // Shows or hides; hiding a picture label stops its animation.
    void SetVisible(bool vis);
    // The picture's animation ended.
    void AniGifEnd();
    // Drops the picture (and the picture caption), hiding the label.
    void DropImage();

    QString cName;
    bool fVisible = false;
    TtextForm* cParent = nullptr;
    QString cText;
    LabelFont cFont;
    int cPageNum = 0;
    int cLabIndex = 0;
    LabelAlignment cAlignment = LabelAlignment::Left;
    double Xpos = 0;
    double YPos = 0;
    int xAlign = 0;
    int YAlign = 0;
    bool defVisible = false;
    uint32_t defColor = 0;
    int AniCount = 0;
    std::shared_ptr<TVampImage> curImage;  // shared with animation copies (imageFree false)
    uint8_t curAlpha = 255;
    bool isImage = false;
    QString imgFileName;
    bool isGif = false;
    int GifstartFrame = -1;
    bool HideGifOnStop = false;
    int AnimateSpeed = 0;
    int ShadowType = 0;
    uint32_t shadowcolor = 0x808080;
    int Shadow_xOffset = 3;
    int Shadow_yOffset = 3;
    uint32_t GradientCol = 0;
    int gradientMode = 0;
    int cZoomFactor = 0;
    int drawX = 0;
    int DrawY = 0;
    int drawWidth = 0;
    int drawHeight = 0;
    int defWidth = 0;
    int defHeight = 0;
    int lformwidth = 0;
    int lformheight = 0;
    int curRotate = 0;
    int marginRotX = 0;
    int marginRotY = 0;
    bool imageFree = true;
    bool isGrayScale = false;
    bool isFilterMode = false;
    int filtermode = 0;
    int curAA = 1;
    bool dodefault = true;
    QImage fCacheImg;
    QImage fCacheTxt;
    bool changed = false;
    bool DoDispose = false;
    int autoSizeW = 0;
    int autoSizeH = 0;
    int autosizeF = 0;
    int autosizeLen = 0;
    bool initRescale = true;
    bool v2 = false;
    QString lastSpecial;
    QString lastText;
    // A text too large to render was refused once (logged once per label).
    bool renderRefused = false;
};

}  // namespace zindo::overlay
