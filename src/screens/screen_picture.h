// ScreenPicture: the still pictures of one screen window - the custom image (a still image
// item), the frame picture drawn under it, the per-pixel alpha mode and the transparent key
// colour with the window shape it last gave - and the loading of those pictures from files.
// Plain data and image work; window thread only. Owns its images.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

namespace zindo {

struct ScreenPicture {
    QImage CustomImg;
    QString CustomImgCurFile;
    bool DrawCustomImg = false;
    QImage FramePNG;
    QString FrameImgFileCur;
    bool DrawFramePNG = false;
    bool isAlphaPNGOnly = false;    // the custom image is the whole window, transparency and all
    bool ZnDAlphaMode = false;      // per-pixel alpha image mode was requested
    bool TransparentColor = false;  // pixels of the key colour are see-through
    int TransparentColorValue = 0;  // the key colour, COLORREF 0x00BBGGRR (black)
    QRegion keyedShape;             // the shape a keyed window was last given

    // A player item replaces the custom image: it is no longer drawn, its memory is freed and
    // the custom and frame image files are forgotten (the same files load again when asked).
    void DropCustomImage();
    QColor keyColour() const;
};

// True for the still-image extensions a screen shows as custom image (.jpg, .jpeg, .png).
bool IsStillImageFile(const QString& fname);

// Loads a still image for the custom image: turned by rotation_deg and, in per-pixel alpha
// mode, scaled to window_px. A null image when the file is missing or unreadable.
QImage LoadCustomPicture(const QString& fname, int rotation_deg, bool alphaMode, QSize window_px);

// Loads a PNG frame picture scaled to window_px; a null image when it cannot be used (error
// then names why when the picture could not be scaled).
QImage LoadFramePicture(const QString& fname, QSize window_px, QString* error);

}  // namespace zindo
