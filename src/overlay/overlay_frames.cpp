// TtextForm: frame pictures of the label overlay - a picture stretched over the whole overlay
// in its background label, at the bottom of the drawing order.
#include "common/paths.h"
#include "overlay/text_form.h"

namespace zindo::overlay {

namespace {

// The background label's placement: the whole overlay, centred.
const QString kFullFrameSpecial = QStringLiteral("{\"mt\":2, \"width\":100, \"height\":100, \"xpos\":50, \"ypos\":50}");

}  // namespace

void TtextForm::assignAlphaFramePNG(const QString& fname) {
    // Label pictures are named relative to the image folder.
    QString name = common::NormalizeSeparators(fname);
    if (name.startsWith(imageFolder_, Qt::CaseInsensitive)) name = name.mid(imageFolder_.size());
    EnsureBackgroundLabel();
    SetLabel(QString::fromLatin1(kBackgroundLabel), name, 1, kFullFrameSpecial);
    HasBackFrame = true;
    isDMD = true;
    HasFramePNG = true;
    HasFrameAlpha = true;
    MarkFrameDirty();
}

void TtextForm::assignFramePNG(const QString& fname) { assignAlphaFramePNG(fname); }

void TtextForm::ReapplyFramePictures() {
    if (!HasFramePNG && !HasFrameAlpha) return;
    TFontObject* background = FindFontObject(QString::fromLatin1(kBackgroundLabel));
    if (!background || !background->isImage || !background->imgFileName.startsWith(imageFolder_)) return;
    const QString name = background->imgFileName.mid(imageFolder_.size());
    const bool visible = background->fVisible;
    // Loaded again from its file at the new frame size, not stretched from the picture sized
    // for the old frame (the cached copy has that old size too).
    background->imgFileName.clear();
    filecacheImages.erase(name);
    assignAlphaFramePNG(name);
    if (TFontObject* again = FindFontObject(QString::fromLatin1(kBackgroundLabel))) again->fVisible = visible;
}

}  // namespace zindo::overlay
