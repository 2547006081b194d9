// TVLCForm: the window's shape (shape masks, the shape of a per-pixel alpha picture), the
// label overlay's frame pictures and its hiding by a child screen's file.
#include "screens/screen_window.h"
#include "screens/shape_mask.h"

namespace zindo::screens {

void TVLCForm::assignZNDShapeMask(const QString& fname) {
    if (fname == picture_.curZnDShapeMaskFile) return;
    if (fname.isEmpty()) {
        removeShapeMask();
        return;
    }
    if (!IsShapeMaskFile(fname)) return;
    loadShapeMask(fname);
}

// The mask is read and its region built on the picture loader's worker; a later request (or
// a resize) makes an earlier result stale.
void TVLCForm::loadShapeMask(const QString& fname) {
    const uint64_t ticket = ++picture_.maskTicket;
    const QSize window_px = size();
    pictureLoader_.Load([=] { return LoadShapeMask(fname, window_px); },
                        [this, ticket, fname](LoadedPicture loaded) {
                            if (ticket != picture_.maskTicket || closing_) return;
                            if (!loaded.error.isEmpty() || loaded.shape.isEmpty()) {
                                if (!loaded.error.isEmpty()) ctx_.log.Line(loaded.error);
                                removeShapeMask();
                                return;
                            }
                            picture_.shapeMask = std::move(loaded.shape);
                            picture_.shapeMaskOn = true;
                            picture_.curZnDShapeMaskFile = fname;
                            if (!picture_.TransparentColor) {
                                // The key colour goes on with the mask; a keyed window draws in software.
                                switchToSoftwareDrawing();
                                setTransparent(true);
                            }
                            applyWindowShape();
                        });
}

void TVLCForm::removeShapeMask() {
    ++picture_.maskTicket;  // a mask still loading is no longer wanted
    picture_.shapeMaskOn = false;
    picture_.shapeMask = QRegion();
    applyWindowShape();
}

// The window follows a new size: the mask in force is stretched again.
void TVLCForm::refitShapeMask() {
    if (picture_.shapeMaskOn && !picture_.curZnDShapeMaskFile.isEmpty()) loadShapeMask(picture_.curZnDShapeMaskFile);
}

void TVLCForm::applyWindowShape() {
    if (picture_.TransparentColor && !OpenGLPanel_) {
        // A keyed window is shaped at its paint: the key colour cut from the shape in force.
        picture_.keyedShapeStale = true;
        update();
        return;
    }
    if (!WindowMasksWork()) return;
    const QRegion shape = picture_.shapeInForce();
    if (shape.isEmpty())
        clearMask();
    else
        setMask(shape);
    update();
}

// ---------------------------------------------------------------- label overlay pictures

void TVLCForm::assignOverlayPicture(const QString& playlist, const QString& fname) {
    initTextoverlay();
    overlay::TtextForm* form = overlay_.form();
    if (!form) return;
    if (playlist.toUpper() == QLatin1String("ZNDALPHAS"))
        form->assignAlphaFramePNG(fname);
    else
        form->assignFramePNG(fname);
    overlay_.refresh();
}

// The child screen whose "@" file hid this screen's overlay stopped: the overlay shows again.
void TVLCForm::OnZndChildStop() {
    if (!overlayHiddenByChild_) return;
    overlayHiddenByChild_ = false;
    if (!HasTextOverlay() || overlay_.HideOverlayDuringPlay) return;  // this screen's own item still hides it
    overlay_.form()->HideDuringPlay(false);
    if (stacking_.ForceFocusOverlay) overlay_.raise();
}

}  // namespace zindo::screens
