// Fonts for labels: the game's own font files, registered with the application's font database
// while the game runs (GameFonts, owned by the game session), and the QFont a label draws with
// (cell height in pixels, style bits, fontconfig's nearest family when the named one is missing,
// logged once per family). GUI thread only.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

namespace zindo::overlay {

// A game's font files in the application font database; they go again with the object.
class GameFonts {
public:
    GameFonts() = default;
    ~GameFonts() { Unregister(); }
    GameFonts(const GameFonts&) = delete;
    GameFonts& operator=(const GameFonts&) = delete;

    // Registers every font file (.ttf, .otf, .ttc) of the folder. Nothing when fonts are
    // already registered or the folder has none. Returns the number of files registered.
    int Register(const QString& folder);
    // Removes the fonts Register added (the game closes).
    void Unregister();
    // Families the registered fonts provide.
    const QStringList& Families() const { return families_; }

private:
    bool registered_ = false;
    std::vector<int> ids_;
    QStringList families_;
};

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
