#include "overlay/font_object.h"

#include "overlay/text_form.h"

namespace zindo::overlay {

TFontObject::TFontObject(TtextForm* parent) : cParent(parent) {
    const LabelDefaults& d = parent ? parent->labelDefaults() : kBuiltInLabelDefaults;
    ShadowType = d.shadowOn ? 1 : 0;
    shadowcolor = d.shadowColor;
    curAA = d.quality;
    if (parent) {
        lformwidth = parent->formwidth;
        lformheight = parent->formheight;
    }
}

TFontObject::~TFontObject() {
    // An animation copy shows its source's picture: the source keeps its notifications.
    if (curImage && imageFree) {
        curImage->FNewFrame = nullptr;
        curImage->FAniEnd = nullptr;
        if (curImage->Animating) curImage->StopAnimation();
    }
}

void TFontObject::SetVisible(bool vis) {
    fVisible = vis;
    if (!vis && isImage && curImage && curImage->Animating) curImage->StopAnimation();
}

void TFontObject::DropImage() {
    if (curImage) {
        curImage->FNewFrame = nullptr;
        curImage->FAniEnd = nullptr;
        if (curImage->Animating) curImage->StopAnimation();
        // The picture may be in the middle of one of its own notifications: let the overlay
        // free it after this call has returned.
        if (cParent) cParent->RetireImage(std::move(curImage));
        curImage.reset();
    }
    isImage = false;
    fVisible = false;
    imgFileName.clear();
    fCacheImg = QImage();
}

void TFontObject::AniGifEnd() {
    if (HideGifOnStop) fVisible = false;
    if (curImage && curImage->disposeAni) {
        DropImage();
        cText.clear();
        lastText.clear();
        lastSpecial.clear();
    }
    if (cParent) cParent->MarkFrameDirty();
}

}  // namespace zindo::overlay
