/*
 * Keeps rendered text masks in a list ordered by last use, with a hash index from key to list
 * position, so a found entry moves to the front without a search. mask and shadow both store into
 * an entry, recount its byte cost and then evict from the back until both bounds hold again. The
 * cache empties itself when the application's font database changes.
 */
#include "overlay/text_mask_cache.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>

namespace zindo::overlay {

size_t TextMaskKeyHash::operator()(const TextMaskKey& k) const noexcept {
    size_t h = qHash(k.text);
    // Each remaining field is mixed into the text's hash with an added constant and shifted copies
    // of the running value, so equal values in different fields do not cancel out.
    for (size_t v : {size_t(qHash(k.face)), size_t(k.height_px), size_t(k.style), size_t(k.level + 1), size_t(k.align)})
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

TextMaskCache::TextMaskCache(int64_t maxBytes, size_t maxEntries) : maxBytes_(maxBytes), maxEntries_(maxEntries) {
    // Only a GUI application is connected; without one the cache is never cleared by font changes.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        fontsChanged_ = QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [this] { clear(); });
}

TextMaskCache::~TextMaskCache() { QObject::disconnect(fontsChanged_); }

int64_t TextMaskCache::CostOf(const Entry& e) {
    // Pixels plus the key's text and a share for the bookkeeping.
    return e.mask.sizeInBytes() + e.shadow.sizeInBytes() + e.key.text.size() * 2 + e.key.face.size() * 2 + 128;
}

void TextMaskCache::touch(List::iterator it) {
    if (it != entries_.begin()) entries_.splice(entries_.begin(), entries_, it);
}

void TextMaskCache::recount(List::iterator it) {
    bytes_ -= it->bytes;
    it->bytes = CostOf(*it);
    bytes_ += it->bytes;
}

void TextMaskCache::evictBeyondBounds() {
    // The entry just stored sits at the front, so it goes only when it alone passes maxBytes; the
    // caller still gets the image.
    while (!entries_.empty() && (bytes_ > maxBytes_ || entries_.size() > maxEntries_)) {
        const Entry& last = entries_.back();
        bytes_ -= last.bytes;
        index_.erase(last.key);
        entries_.pop_back();
    }
}

QImage TextMaskCache::mask(const TextMaskKey& key, const std::function<QImage()>& render) {
    if (auto found = index_.find(key); found != index_.end()) {
        ++reuses_;
        touch(found->second);
        return found->second->mask;
    }
    ++renders_;
    QImage made = render();
    if (made.isNull()) return made;
    Entry entry;
    entry.key = key;
    entry.mask = made;
    entries_.push_front(std::move(entry));
    index_.emplace(key, entries_.begin());
    recount(entries_.begin());
    evictBeyondBounds();  // a mask larger than the whole bound is not kept at all
    return made;
}

QImage TextMaskCache::shadow(const TextMaskKey& key, const QImage& mask, int shadowType, int x, int y,
                             const std::function<QImage(const QImage& mask)>& stamp) {
    const auto found = index_.find(key);
    // The shadow of a key that is not kept is stamped on every call and not stored.
    if (found == index_.end()) return stamp(mask);
    const List::iterator it = found->second;
    touch(it);
    // Only one shadow is kept per mask; other offsets or another type replace it, and stamping
    // uses the kept mask, not the one passed in.
    if (it->hasShadow && it->shadowType == shadowType && it->shadowX == x && it->shadowY == y) return it->shadow;
    QImage made = stamp(it->mask);
    it->hasShadow = true;
    it->shadowType = shadowType, it->shadowX = x, it->shadowY = y;
    it->shadow = made;
    recount(it);
    evictBeyondBounds();
    return made;
}

void TextMaskCache::clear() {
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

}  // namespace zindo::overlay
