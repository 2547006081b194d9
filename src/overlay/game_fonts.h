// Fonts for labels: the game's own font files registered for the process while the game runs,
// and the QFont a label draws with (cell height in pixels, style bits, fontconfig's nearest
// family when the named one is missing, logged once per family). GUI thread only; the
// registration is process-wide state.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace zindo::overlay {

// Registers every font file (.ttf, .otf, .ttc) of the folder with the application font
// database. Nothing when game fonts are already registered or the folder has none. Returns the
// number of files registered.
int RegisterGameFonts(const QString& folder);
// Removes the fonts RegisterGameFonts added (the driver calls it when it closes all screens).
void UnregisterGameFonts();
// Families the registered game fonts provide.
QStringList GameFontFamilies();

// Label fonts are kept between 1 and this cell height.
constexpr int kMaxLabelFontHeight_px = 2048;

// Label font style bits.
constexpr int kFontBold = 1;
constexpr int kFontItalic = 2;
constexpr int kFontUnderline = 4;

// The font of a label: family face (fontconfig's nearest match when missing; the substitution is
// logged once per family), cell height height_px (ascent + descent, as label font heights are
// given), style bits, and antialiasing only when asked (the renderer smooths by supersampling).
QFont MakeLabelFont(const QString& face, int height_px, int style, bool antialias);

}  // namespace zindo::overlay
