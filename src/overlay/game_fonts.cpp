#include "overlay/game_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

#include "common/paths.h"

namespace zindo::overlay {

namespace {

// Lookups in the application's font database, which is process-wide: they are forgotten
// whenever game fonts come or go.

// Per face: the family actually used (looked up once).
QHash<QString, QString>& ResolvedFamilies() {
    static QHash<QString, QString> families;
    return families;
}

// Per family and style: the cell height of one em.
QHash<QString, double>& CellPerEm() {
    static QHash<QString, double> ratios;
    return ratios;
}

QString ResolveFamily(const QString& face) {
    auto& cache = ResolvedFamilies();
    const QString key = face.toLower();
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    QFont probe(face);
    const QString used = QFontInfo(probe).family();
    if (used.compare(face, Qt::CaseInsensitive) != 0)
        qInfo("overlay: font family \"%s\" not found, using \"%s\"", qUtf8Printable(face), qUtf8Printable(used));
    cache.insert(key, used);
    return used;
}

}  // namespace

int GameFonts::Register(const QString& folder) {
    if (registered_) return 0;
    const QString dir = common::ResolvePath(folder);
    const QFileInfoList files =
        QDir(dir).entryInfoList({"*.ttf", "*.otf", "*.ttc", "*.TTF", "*.OTF", "*.TTC", "*.Ttf"}, QDir::Files);
    if (files.isEmpty()) return 0;
    QSet<QString> seen;
    for (const QFileInfo& f : files) {
        if (seen.contains(f.absoluteFilePath())) continue;
        seen.insert(f.absoluteFilePath());
        const int id = QFontDatabase::addApplicationFont(f.absoluteFilePath());
        if (id < 0) {
            qInfo("overlay: font file %s cannot be used", qUtf8Printable(f.fileName()));
            continue;
        }
        ids_.push_back(id);
        families_ += QFontDatabase::applicationFontFamilies(id);
    }
    registered_ = true;
    ResolvedFamilies().clear();  // new families may now be found
    CellPerEm().clear();
    return static_cast<int>(ids_.size());
}

void GameFonts::Unregister() {
    if (!registered_) return;
    for (int id : ids_) QFontDatabase::removeApplicationFont(id);
    ids_.clear();
    families_.clear();
    registered_ = false;
    ResolvedFamilies().clear();  // the names fall back again
    CellPerEm().clear();
}

QFont MakeLabelFont(const QString& face, int height_px, int style, bool antialias) {
    QFont font;
    if (!face.isEmpty()) font.setFamily(ResolveFamily(face));
    font.setBold(style & kFontBold);
    font.setItalic(style & kFontItalic);
    font.setUnderline(style & kFontUnderline);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    const int h = std::clamp(height_px, 1, 32768);  // supersampled fonts go above the label limit
    // The height is the cell height; Qt's pixel size is the em size: scale by the face's ratio.
    // Cell height per em of this face and style, measured once at 100 px.
    QHash<QString, double>& cellPerEm = CellPerEm();
    const QString key = font.family() + QLatin1Char('/') + QString::number(style & (kFontBold | kFontItalic));
    auto it = cellPerEm.find(key);
    if (it == cellPerEm.end()) {
        QFont probe = font;
        probe.setPixelSize(100);
        const QFontMetricsF fm(probe);
        const double ratio = (fm.ascent() + fm.descent()) / 100.0;
        it = cellPerEm.insert(key, ratio > 0.05 ? ratio : 1.0);
    }
    font.setPixelSize(std::max(1, static_cast<int>(h / *it)));
    return font;
}

}  // namespace zindo::overlay
