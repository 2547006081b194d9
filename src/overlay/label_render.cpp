#include "overlay/label_render.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/rounding.h"
#include "overlay/font_object.h"
#include "overlay/game_fonts.h"
#include "overlay/text_form.h"
#include "overlay/text_mask_cache.h"

namespace zindo::overlay {

namespace {

constexpr QImage::Format kArgbP = QImage::Format_ARGB32_Premultiplied;

int AlignFlags(int xAlign) {
    const int h = xAlign == 1 ? Qt::AlignHCenter : xAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
    return h | Qt::AlignTop | Qt::TextExpandTabs;
}

// Carriage returns (the "~" of captions) are the line breaks of label texts.
QString DrawingText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool SizeAllowed(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxLabelBitmapSide_px && h <= kMaxLabelBitmapSide_px &&
           w * h <= kMaxLabelBitmapPixels;
}

// Round(a * b / 255) for bytes, without a division.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// All four bytes of a pixel times a / 255.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xFF00FFu) * a;
    t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * a;
    x = (x + ((x >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
    return x | t;
}

// Qt draws glyphs of this pixel size and above as outlines instead of from its glyph cache.
constexpr int kOutlineGlyphs_px = 64;

// Runs work in a task of Qt's global thread pool while this thread waits, or here when the
// pool has no thread to spare. Qt hands every large batch of a fill's spans to that pool unless
// the painting thread is one of the pool's own, and text drawn as outlines is hundreds of such
// small batches: handing them over costs more than twice the drawing. In a task of the pool the
// same fills run serially and give the same pixels.
void RunWhereFillsStaySerial(const std::function<void()>& work) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) return work();
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    // The task holds the lock while it works, and takes it only once this thread waits: what
    // each side wrote before is seen by the other.
    std::unique_lock<std::mutex> hold(lock);
    const bool started = pool->tryStart([&] {
        const std::lock_guard<std::mutex> running(lock);
        work();
        done = true;
        wake.notify_one();
    });
    if (!started) return work();
    wake.wait(hold, [&] { return done; });
}

// How a text's mask is drawn: the font at the supersampled size, the supersampling factor and
// the mask's size.
struct MaskPlan {
    QFont font;
    int scale = 1;
    int mw = 0, mh = 0;
    bool outlines() const { return font.pixelSize() >= kOutlineGlyphs_px; }
};

// Fonts are made on the GUI thread (game fonts, the cell-height table). Nothing when the mask
// would be above the limits.
std::optional<MaskPlan> PlanTextMask(const QString& text, const TextStyle& style, int level, int align) {
    int n = std::clamp(level, -1, 4);
    if (std::abs(style.height_px) > 300) n = 0;
    MaskPlan plan;
    plan.scale = n > 0 ? (1 << n) : 1;
    QSize big;
    while (true) {
        plan.font = MakeLabelFont(style.face, style.height_px * plan.scale, style.style, n < 0);
        big = MeasureLabelText(plan.font, text, align);
        if (SizeAllowed(big.width(), big.height()) || plan.scale == 1) break;
        plan.scale /= 2;  // the supersampled canvas would be too large: smooth less
    }
    plan.mw = (big.width() + plan.scale - 1) / plan.scale;
    plan.mh = (big.height() + plan.scale - 1) / plan.scale;
    if (!SizeAllowed(plan.mw, plan.mh) || !SizeAllowed(int64_t(plan.mw) * plan.scale, int64_t(plan.mh) * plan.scale))
        return std::nullopt;
    return plan;
}

// The text's coverage mask at the plan's supersampling, block-averaged back to the text's size.
// Any thread.
QImage DrawTextMask(const QString& text, int align, const MaskPlan& plan) {
    const int scale = plan.scale, mw = plan.mw, mh = plan.mh;
    QImage canvas(mw * scale, mh * scale, QImage::Format_Alpha8);
    if (canvas.isNull()) return {};
    canvas.fill(0);
    {
        QPainter p(&canvas);
        p.setFont(plan.font);
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRect(0, 0, canvas.width(), canvas.height()), AlignFlags(align), text);
    }
    if (scale == 1) return canvas;
    QImage mask(mw, mh, QImage::Format_Alpha8);
    if (scale == 2) {
        for (int y = 0; y < mh; ++y) {
            const uint8_t* r0 = canvas.constScanLine(2 * y);
            const uint8_t* r1 = canvas.constScanLine(2 * y + 1);
            uint8_t* out = mask.scanLine(y);
            for (int x = 0; x < mw; ++x)
                out[x] = static_cast<uint8_t>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
        }
        return mask;
    }
    const int area = scale * scale;
    std::vector<int> sums(mw);
    for (int y = 0; y < mh; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = 0; sy < scale; ++sy) {
            const uint8_t* row = canvas.constScanLine(y * scale + sy);
            for (int x = 0; x < mw; ++x) {
                const uint8_t* b = row + x * scale;
                int s = 0;
                for (int sx = 0; sx < scale; ++sx) s += b[sx];
                sums[x] += s;
            }
        }
        uint8_t* out = mask.scanLine(y);
        for (int x = 0; x < mw; ++x) out[x] = static_cast<uint8_t>((sums[x] + area / 2) / area);
    }
    return mask;
}

// The text's mask, drawn where its fills stay serial when it is drawn as outlines.
QImage TextMask(const QString& text, const TextStyle& style, int level, int align) {
    const std::optional<MaskPlan> plan = PlanTextMask(text, style, level, align);
    if (!plan) return {};
    if (!plan->outlines()) return DrawTextMask(text, align, *plan);
    QImage mask;
    RunWhereFillsStaySerial([&] { mask = DrawTextMask(text, align, *plan); });
    return mask;
}

TextMaskKey MaskKeyOf(const QString& text, const TextStyle& style, int level, int align) {
    return TextMaskKey{DrawingText(text), style.face, style.height_px, style.style, level, align};
}

// The font of a text label as its mask is drawn (its zoom included).
TextStyle LabelTextStyle(const TFontObject& label) {
    return TextStyle{label.cFont.Name, std::clamp(label.cFont.Height + label.cZoomFactor, 1, kMaxLabelFontHeight_px),
                     label.cFont.Style};
}

// acc = acc over mask at (ox, oy), both coverage masks of one colour.
void UnionMask(QImage& acc, const QImage& mask, int ox, int oy) {
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = std::min(acc.width(), ox + mask.width()), y1 = std::min(acc.height(), oy + mask.height());
    for (int y = y0; y < y1; ++y) {
        uint8_t* d = acc.scanLine(y);
        const uint8_t* m = mask.constScanLine(y - oy) - ox;
        for (int x = x0; x < x1; ++x) {
            const uint32_t a = d[x], b = m[x];
            d[x] = static_cast<uint8_t>(a + b - Mul255(a, b));
        }
    }
}

// Source-over of the mask in one colour (0xAARRGGBB) onto a premultiplied bitmap at (ox, oy).
void BlendMask(QImage& dst, const QImage& mask, uint32_t color, int ox, int oy) {
    const uint32_t ca = color >> 24;
    const uint32_t premul = (ca << 24) | (Mul255((color >> 16) & 0xFF, ca) << 16) | (Mul255((color >> 8) & 0xFF, ca) << 8) |
                            Mul255(color & 0xFF, ca);
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = std::min(dst.width(), ox + mask.width()), y1 = std::min(dst.height(), oy + mask.height());
    for (int y = y0; y < y1; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst.scanLine(y));
        const uint8_t* m = mask.constScanLine(y - oy) - ox;
        for (int x = x0; x < x1; ++x) {
            const uint32_t cover = m[x];
            if (cover == 0) continue;  // most of a text's box is empty
            const uint32_t src = cover == 255 ? premul : ByteMul(premul, cover);
            const uint32_t keep = 255 - (src >> 24);
            d[x] = keep == 0 ? src : src + ByteMul(d[x], keep);
        }
    }
}

QImage NewBitmap(int w, int h) {
    QImage img(std::max(1, w), std::max(1, h), kArgbP);
    if (!img.isNull()) img.fill(0);
    return img;
}

// The stamp offsets (dx, dy) of shadow types 1-3 (type 4 is computed); positions are
// (x + x * dx, y + y * dy).
struct Stamp {
    int dx, dy;
};
constexpr Stamp kType1[] = {{1, 1}};
constexpr Stamp kType3[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1},
                            {0, 1},   {1, 1},  {-2, 0}, {2, 0},  {0, -2}, {0, 2}};

template <size_t N>
void StampAll(QImage& acc, const QImage& mask, const Stamp (&stamps)[N], int bx, int by, int x, int y) {
    for (const Stamp& s : stamps) UnionMask(acc, mask, bx + x * s.dx, by + y * s.dy);
}

void Unpremultiplied(QImage& bitmap, const std::function<void(uint32_t*, int)>& rowFn) {
    QImage straight = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y) rowFn(reinterpret_cast<uint32_t*>(straight.scanLine(y)), straight.width());
    bitmap = straight.convertToFormat(kArgbP);
}

// One pass of a box blur of radius r along rows (or columns) of premultiplied pixels.
void BoxBlurPass(QImage& img, int r, bool vertical) {
    const int w = img.width(), h = img.height();
    const int lines = vertical ? w : h, len = vertical ? h : w;
    std::vector<uint32_t> line(len);
    const int div = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uint32_t& {
            return vertical ? reinterpret_cast<uint32_t*>(img.scanLine(i))[l] : reinterpret_cast<uint32_t*>(img.scanLine(l))[i];
        };
        for (int i = 0; i < len; ++i) line[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= len) return;
            const uint32_t p = line[i];
            for (int c = 0; c < 4; ++c) sum[c] += sign * int((p >> (8 * c)) & 0xFF);
        };
        for (int i = -r; i <= r; ++i) add(i, 1);
        for (int i = 0; i < len; ++i) {
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) v |= uint32_t((sum[c] + div / 2) / div) << (8 * c);
            at(i) = v;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// The shadow coverage of a shadow type other than 0 (and other than 1 without angle): the
// stamps of the text mask in a bitmap of the text's size plus 2|x| by 2|y|. Stamps are placed
// relative to the text at (|x|, |y|); equal to (x + x*dx, y + y*dy) for positive offsets, and
// kept inside the bitmap for negative ones.
QImage ShadowCoverage(const QImage& mask, int shadowType, int x, int y) {
    const int ax = std::abs(x), ay = std::abs(y);
    const int tw = mask.width(), th = mask.height(), iw = tw + 2 * ax, ih = th + 2 * ay;
    QImage shadow(iw, ih, QImage::Format_Alpha8);
    shadow.fill(0);
    if (shadowType == 1) {
        StampAll(shadow, mask, kType1, ax, ay, x, y);
    } else if (shadowType == 2 || shadowType < 0) {
        // The nine stamps of the outline, as three along the row and those three down the
        // column (the union of coverages factors that way).
        QImage row(iw, th, QImage::Format_Alpha8);
        row.fill(0);
        for (int dx = -1; dx <= 1; ++dx) UnionMask(row, mask, std::max(0, ax + x * dx), 0);
        for (int dy = -1; dy <= 1; ++dy) UnionMask(shadow, row, 0, std::max(0, ay + y * dy));
    } else if (shadowType == 3) {
        StampAll(shadow, mask, kType3, ax, ay, x, y);
        UnionMask(shadow, mask, ax, ay);
    } else if (shadowType == 4) {
        for (int k = 0; k < 16; ++k) {
            const double t = k * M_PI / 8;
            UnionMask(shadow, mask, ax + int(common::RoundHalfEven(x * std::cos(t))), ay + int(common::RoundHalfEven(y * std::sin(t))));
        }
        UnionMask(shadow, mask, ax, ay);
    }
    return shadow;
}

void Blend(QPainter& p, const QRect& target, const QImage& img, uint8_t alpha) {
    if (alpha == 0 || img.isNull()) return;
    p.setOpacity(alpha / 255.0);
    if (target.size() == img.size())
        p.drawImage(target.topLeft(), img);
    else
        p.drawImage(target, img);
}

}  // namespace

QSize MeasureLabelText(const QFont& font, const QString& text, int xAlign) {
    const QFontMetrics fm(font);
    return fm.boundingRect(QRect(0, 0, 0, 0), AlignFlags(xAlign), DrawingText(text)).size();
}

QImage zndRenderText(const QString& Text, const TextStyle& font, uint32_t Color, uint32_t ShadowCol, int xoffset,
                     int yoffset, int shadowType, int AALevel, int fAlign, int FAngle) {
    return zndRenderText(Text, font, Color, ShadowCol, xoffset, yoffset, shadowType, AALevel, fAlign, FAngle, nullptr);
}

QImage zndRenderText(const QString& Text, const TextStyle& font, uint32_t Color, uint32_t ShadowCol, int xoffset,
                     int yoffset, int shadowType, int AALevel, int fAlign, int FAngle, TextMaskCache* cache) {
    const TextMaskKey key = MaskKeyOf(Text, font, AALevel, fAlign);
    const auto render = [&] { return TextMask(key.text, font, AALevel, fAlign); };
    const QImage mask = cache ? cache->mask(key, render) : render();
    if (mask.isNull()) return {};
    const int angle = ((FAngle % 360) + 360) % 360;
    const int tw = mask.width(), th = mask.height();
    const int x = xoffset, y = yoffset, ax = std::abs(x), ay = std::abs(y);
    if (ax > kMaxLabelBitmapSide_px || ay > kMaxLabelBitmapSide_px) return {};
    if (shadowType == 0) {
        QImage out = NewBitmap(tw, th);
        BlendMask(out, mask, Color, 0, 0);
        return angle ? RotateLabelBitmap(out, angle) : out;
    }
    const int iw = tw + 2 * ax, ih = th + 2 * ay;
    if (!SizeAllowed(int64_t(iw) + ax, int64_t(ih) + ay)) return {};
    if (shadowType == 1 && angle == 0) {
        QImage out = NewBitmap(iw, ih);
        BlendMask(out, mask, ShadowCol, x, y);
        BlendMask(out, mask, Color, 0, 0);
        return out;
    }
    const auto stamp = [&](const QImage& m) { return ShadowCoverage(m, shadowType, x, y); };
    const QImage shadow = cache ? cache->shadow(key, mask, shadowType, x, y, stamp) : stamp(mask);
    if (angle) {
        QImage composite = NewBitmap(iw, ih);
        BlendMask(composite, shadow, ShadowCol, 0, 0);
        BlendMask(composite, mask, Color, ax, ay);
        return RotateLabelBitmap(composite, angle);
    }
    // The composite goes in at (|x|, |y|), the text landing at (2|x|, 2|y|) where the layout
    // expects it; the bitmap grows by the same amount so that no ring is cut off.
    QImage out = NewBitmap(iw + ax, ih + ay);
    BlendMask(out, shadow, ShadowCol, ax, ay);
    BlendMask(out, mask, Color, 2 * ax, 2 * ay);
    return out;
}

void ApplyTextGradient(QImage& bitmap, uint32_t color, uint32_t gradientColor, int mode) {
    const int h = bitmap.height();
    if (h < 5 || bitmap.isNull()) return;
    const int s = static_cast<int>(std::floor((h - 1) * (mode - 1) / 100.0));
    const int span = h - s - 1;
    if (span <= 0) return;
    if (bitmap.format() != kArgbP) bitmap = bitmap.convertToFormat(kArgbP);
    const uint32_t c0 = ColorRefToArgb(color), c1 = ColorRefToArgb(gradientColor);
    for (int y = 0; y < h; ++y) {
        const int n = std::max(0, y - s);
        int rgb[3];
        for (int c = 0; c < 3; ++c) {
            const int a = (c0 >> (8 * c)) & 0xFF, b = (c1 >> (8 * c)) & 0xFF;
            rgb[c] = std::clamp(a + int(common::RoundHalfEven(double(b - a) * n / span)), 0, 255);
        }
        uint32_t* row = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const uint32_t p = row[x];
            if (!p) continue;
            const int a = p >> 24;
            row[x] = (uint32_t(a) << 24) | (uint32_t(Mul255(rgb[2], a)) << 16) | (uint32_t(Mul255(rgb[1], a)) << 8) |
                     Mul255(rgb[0], a);
        }
    }
}

void ApplyPixelFilter(QImage& bitmap, int fm) {
    if (bitmap.isNull()) return;
    switch (fm) {
    case 1:
        Unpremultiplied(bitmap, [](uint32_t* row, int w) {
            for (int x = 0; x < w; ++x) row[x] = (row[x] & 0xFF000000u) | (~row[x] & 0x00FFFFFFu);
        });
        break;
    case 2:
        Unpremultiplied(bitmap, [](uint32_t* row, int w) {
            for (int x = 0; x < w; ++x) row[x] = ~row[x];
        });
        break;
    case 3:
        Unpremultiplied(bitmap, [](uint32_t* row, int w) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const uint32_t i = (((p >> 16) & 0xFF) * 61 + ((p >> 8) & 0xFF) * 174 + (p & 0xFF) * 21) >> 8;
                row[x] = (p & 0xFF000000u) | (i << 16) | (i << 8) | i;
            }
        });
        break;
    case 4:
        Unpremultiplied(bitmap, [](uint32_t* row, int w) {
            for (int x = 0; x < w; ++x) {
                const uint32_t a = row[x] >> 24;
                row[x] = (a << 24) | (a << 16) | (a << 8) | a;
            }
        });
        break;
    case 5:
        bitmap.fill(0);
        break;
    case 6:
        if (bitmap.format() != kArgbP) bitmap = bitmap.convertToFormat(kArgbP);
        BoxBlurPass(bitmap, 5, false);
        BoxBlurPass(bitmap, 5, true);
        break;
    default:
        break;
    }
}

QImage RotateLabelBitmap(const QImage& bitmap, int degrees) {
    const int angle = ((degrees % 360) + 360) % 360;
    if (bitmap.isNull() || angle == 0) return bitmap;
    QTransform turn;
    turn.rotate(angle);
    const QRect bounds = turn.mapRect(QRectF(bitmap.rect())).toAlignedRect();
    if (!SizeAllowed(bounds.width(), bounds.height())) return {};
    QImage out = NewBitmap(bounds.width(), bounds.height());
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-bounds.topLeft());
    p.setTransform(turn, true);
    p.drawImage(0, 0, bitmap);
    return out;
}

void setCacheFilter(TFontObject& label, int fm) {
    if (label.isImage) {
        if (label.fCacheImg.isNull() && label.curImage) label.fCacheImg = label.curImage->GetBitMap().copy();
        ApplyPixelFilter(label.fCacheImg, fm);
    } else if (!label.fCacheTxt.isNull()) {
        ApplyPixelFilter(label.fCacheTxt, fm);
    }
}

std::optional<TextMaskKey> PendingTextMask(const TFontObject& label) {
    if (label.isImage || label.cText.isEmpty()) return std::nullopt;
    if (!label.changed && (!label.fCacheTxt.isNull() || label.renderRefused)) return std::nullopt;
    return MaskKeyOf(label.cText, LabelTextStyle(label), label.curAA, label.xAlign);
}

void PrepareTextMasks(const std::vector<TextMaskKey>& wanted, TextMaskCache& cache) {
    struct Job {
        const TextMaskKey* key;
        MaskPlan plan;
        QImage mask;
    };
    std::vector<Job> jobs;  // texts drawn as outlines and not kept yet, each once
    std::unordered_set<TextMaskKey, TextMaskKeyHash> planned;
    for (const TextMaskKey& key : wanted) {
        if (cache.contains(key) || !planned.insert(key).second) continue;
        std::optional<MaskPlan> plan = PlanTextMask(key.text, TextStyle{key.face, key.height_px, key.style}, key.level, key.align);
        if (!plan) continue;  // refused: its label finds no mask and says so
        if (plan->outlines())
            jobs.push_back(Job{&key, std::move(*plan), QImage()});
        else  // from the glyph cache, here and now: the plan is not made twice
            cache.mask(key, [&] { return DrawTextMask(key.text, key.align, *plan); });
    }
    if (jobs.empty()) return;
    RunWhereFillsStaySerial([&] {
        for (Job& job : jobs) job.mask = DrawTextMask(job.key->text, job.key->align, job.plan);
    });
    for (const Job& job : jobs) cache.mask(*job.key, [&] { return job.mask; });
}

void customRenderText(QPainter& frame, TtextForm& form, TFontObject& label) {
    if (label.cText.isEmpty()) return;
    if (label.changed) label.fCacheTxt = QImage();
    const uint8_t alpha = form.GetAlpha(label.curAlpha);
    if (!label.fCacheTxt.isNull()) {
        ++form.cCache;
        Blend(frame, QRect(QPoint(label.drawX + label.marginRotX, label.DrawY + label.marginRotY), label.fCacheTxt.size()),
              label.fCacheTxt, alpha);
        return;
    }
    if (label.renderRefused && !label.changed) return;
    label.changed = false;
    const TextStyle style = LabelTextStyle(label);
    QImage bmp = zndRenderText(label.cText, style, ColorRefToArgb(label.cFont.Color), ColorRefToArgb(label.shadowcolor),
                               label.Shadow_xOffset, label.Shadow_yOffset, label.ShadowType, label.curAA, label.xAlign,
                               label.curRotate, &form.textMasks());
    if (bmp.isNull()) {
        if (!label.renderRefused)
            qInfo("overlay: label %s not drawn: its text would be above %d px a side or %lld pixels",
                  qUtf8Printable(label.cName), kMaxLabelBitmapSide_px, static_cast<long long>(kMaxLabelBitmapPixels));
        label.renderRefused = true;
        return;
    }
    label.renderRefused = false;
    if (label.gradientMode > 0) {
        if (label.ShadowType > 0) {
            QImage plain = zndRenderText(label.cText, style, ColorRefToArgb(label.cFont.Color), 0, 0, 0, 0, label.curAA,
                                         label.xAlign, label.curRotate, &form.textMasks());
            ApplyTextGradient(plain, label.cFont.Color, label.GradientCol, label.gradientMode);
            const int ox = label.ShadowType == 1 ? 0 : 2 * std::abs(label.Shadow_xOffset);
            const int oy = label.ShadowType == 1 ? 0 : 2 * std::abs(label.Shadow_yOffset);
            QPainter p(&bmp);
            p.drawImage(ox, oy, plain);
        } else {
            ApplyTextGradient(bmp, label.cFont.Color, label.GradientCol, label.gradientMode);
        }
    }
    if (label.curRotate != 0) {
        label.drawWidth = bmp.width();
        label.drawHeight = bmp.height();
        form.UpdatePos(label, false);
    } else {
        form.UpdatePos(label);
    }
    label.fCacheTxt = std::move(bmp);
    if (label.isFilterMode) setCacheFilter(label, label.filtermode);
    Blend(frame, QRect(QPoint(label.drawX + label.marginRotX, label.DrawY + label.marginRotY), label.fCacheTxt.size()),
          label.fCacheTxt, alpha);
}

void DrawPictureLabel(QPainter& frame, TtextForm& form, TFontObject& label) {
    if (!label.curImage) return;
    const QImage& src = label.curImage->GetBitMap();
    if (src.isNull()) return;
    if (label.curImage->Animating) label.changed = true;
    if (label.changed) {
        label.fCacheImg = QImage();
        if (label.isGrayScale) {
            label.fCacheImg = src.copy();
            ApplyPixelFilter(label.fCacheImg, 3);
        }
        if (label.isFilterMode) setCacheFilter(label, label.filtermode);
        if (label.curRotate != 0) {
            label.fCacheImg = RotateLabelBitmap(label.fCacheImg.isNull() ? src : label.fCacheImg, label.curRotate);
            label.drawWidth = std::max(4, label.fCacheImg.width());
            label.drawHeight = std::max(4, label.fCacheImg.height());
            form.UpdatePos(label, false);
        }
        label.changed = false;
    }
    const QRect target(label.drawX + label.marginRotX, label.DrawY + label.marginRotY, label.drawWidth, label.drawHeight);
    Blend(frame, target, label.fCacheImg.isNull() ? src : label.fCacheImg, form.GetAlpha(label.curAlpha));
}

}  // namespace zindo::overlay
