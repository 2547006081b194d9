// TextMaskCache: the coverage masks of rendered label texts (drawn supersampled and averaged
// down), kept per text, font face, height, style, smoothing level and alignment, so that a label
// whose colour, shadow, place, alpha or page changes is drawn again without its glyphs being
// rasterised again. With each mask it keeps the stamped shadow coverage of the last shadow type
// and offsets used with it. Bounded: the least recently used masks go first once the masks
// together pass maxBytes or their number passes maxEntries. Everything kept goes when the
// application's fonts change (a face name may then draw with another font).
// GUI thread only (one per overlay); owns its masks (handed out as shared, read-only QImages).
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

namespace zindo::overlay {

struct TextMaskKey {
    QString text;  // as drawn (line breaks already "\n")
    QString face;
    int height_px = 0;
    int style = 0;
    int level = 0;  // smoothing level as asked (-1..4)
    int align = 0;
    bool operator==(const TextMaskKey&) const = default;
};

struct TextMaskKeyHash {
    size_t operator()(const TextMaskKey& k) const noexcept;
};

class TextMaskCache {
public:
    static constexpr int64_t kDefaultMaxBytes = 16LL * 1024 * 1024;
    static constexpr size_t kDefaultMaxEntries = 512;

    explicit TextMaskCache(int64_t maxBytes = kDefaultMaxBytes, size_t maxEntries = kDefaultMaxEntries);
    ~TextMaskCache();
    TextMaskCache(const TextMaskCache&) = delete;
    TextMaskCache& operator=(const TextMaskCache&) = delete;

    // The mask of the key: the kept one, or render() made now and kept (a null mask is not).
    QImage mask(const TextMaskKey& key, const std::function<QImage()>& render);
    // The shadow coverage stamped from the key's mask with that shadow type and offsets: kept
    // with the mask for the last (type, x, y) asked, else stamp(mask) made now (and kept when
    // the mask is).
    QImage shadow(const TextMaskKey& key, const QImage& mask, int shadowType, int x, int y,
                  const std::function<QImage(const QImage& mask)>& stamp);

    // Whether the key's mask is kept (it is not counted as used).
    bool contains(const TextMaskKey& key) const { return index_.count(key) != 0; }
    size_t size() const { return entries_.size(); }
    int64_t bytes() const { return bytes_; }
    uint64_t renders() const { return renders_; }  // masks rendered (misses)
    uint64_t reuses() const { return reuses_; }    // masks found kept (hits)
    void clear();

private:
    struct Entry {
        TextMaskKey key;
        QImage mask;
        bool hasShadow = false;
        int shadowType = 0, shadowX = 0, shadowY = 0;
        QImage shadow;
        int64_t bytes = 0;
    };
    using List = std::list<Entry>;

    static int64_t CostOf(const Entry& e);
    // Moves the entry to the front (most recently used).
    void touch(List::iterator it);
    void recount(List::iterator it);
    void evictBeyondBounds();

    int64_t maxBytes_;
    size_t maxEntries_;
    List entries_;  // most recently used first
    std::unordered_map<TextMaskKey, List::iterator, TextMaskKeyHash> index_;
    int64_t bytes_ = 0;
    QMetaObject::Connection fontsChanged_;
    uint64_t renders_ = 0;
    uint64_t reuses_ = 0;
};

}  // namespace zindo::overlay
