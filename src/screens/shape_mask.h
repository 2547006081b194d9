// Window shapes from pictures: the shape mask of a screen (a Windows bitmap whose top-left
// pixel gives the key colour; every pixel of that colour is cut away) and the shape of a
// per-pixel alpha picture (its fully transparent pixels cut away), both built row by row from
// runs of pixels. Pure functions, safe on any thread (they are run on the picture loader's
// worker); owns nothing.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include "screens/screen_picture.h"

namespace zindo::screens {

// True for the files a shape mask is read from: extension ".bmp" or ".msk" in any letter case.
bool IsShapeMaskFile(const QString& fname);

// The region of the picture without its key-colour pixels (the key is the top-left pixel),
// within (0, 0, width, height). An empty region when every pixel has the key colour.
QRegion RegionWithoutKeyColour(const QImage& picture);

// The region of the picture without its fully transparent pixels (alpha 0).
QRegion RegionWithoutTransparentPixels(const QImage& picture);

// Loads a shape mask scaled to window_px and builds its region (LoadedPicture::shape; the
// picture itself is not kept). An error text, and no region, when the file is missing, is not
// a readable bitmap, is above the picture size limit or leaves nothing of the window.
LoadedPicture LoadShapeMask(const QString& fname, QSize window_px);

// Whether this platform can shape windows (offscreen and minimal cannot).
bool WindowMasksWork();

}  // namespace zindo::screens
