/*
 * Loads still pictures for a screen window and hands them back from a worker thread.
 * LoadCustomPicture and LoadFramePicture read only the header's declared size and refuse pictures
 * over the limit before decoding. They return a LoadedPicture that carries the image, an error
 * text or a window shape. PictureLoader queues load jobs for one worker thread, which it starts on
 * the first Load. Results wait in a shared Inbox under its lock, and one queued Deliver per batch
 * runs each job's call-back on the loader's thread. ScreenPicture's helpers reset the custom image
 * and combine the shape mask with the alpha shape.
 */
#include "screens/screen_picture.h"

#include <QFileInfo>
#include <QImageReader>
#include <memory>
#include <mutex>
#include <vector>

#include "common/paths.h"
#include "screens/shape_mask.h"
#include "video/picture_routines.h"

namespace zindo::screens {

namespace {

// The size a picture file declares, read from its header only; invalid when unknown.
QSize DeclaredSize(const QString& path) {
    // The format is chosen from the file's bytes rather than its suffix, and size() reads only the
    // header, so no pixels are decoded here; a format that does not state its size gives an
    // invalid QSize.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QString TooLargeText(const QString& fname, QSize size_px) {
    return QStringLiteral("Picture too large (") + QString::number(size_px.width()) + u'x' +
           QString::number(size_px.height()) + QStringLiteral(" px) ") + fname;
}

}  // namespace

void ScreenPicture::DropCustomImage() {
    // Bumping customTicket means a custom load still running no longer matches the ticket now
    // wanted; the frame file name is cleared too so the same frame reloads when asked.
    DrawCustomImg = false;
    CustomImg = QImage();
    CustomImgCurFile.clear();
    FrameImgFileCur.clear();
    CustomImgPending = false;
    alphaShape = QRegion();
    ++customTicket;
}

QRegion ScreenPicture::shapeInForce() const {
    // A stored shapeMask counts only while shapeMaskOn is set. Example: mask on and alphaShape
    // non-empty gives their intersection; mask off and alphaShape empty gives an empty region,
    // meaning the whole window.
    const QRegion mask = shapeMaskOn ? shapeMask : QRegion();
    if (alphaShape.isEmpty()) return mask;
    return mask.isEmpty() ? alphaShape : mask.intersected(alphaShape);
}

QColor ScreenPicture::keyColour() const {
    // The value is laid out 0x00BBGGRR: the low byte is red, the next green, the third blue; e.g.
    // 0x0000FF00 gives (0, 255, 0).
    return QColor(TransparentColorValue & 0xFF, (TransparentColorValue >> 8) & 0xFF,
                  (TransparentColorValue >> 16) & 0xFF);
}

bool IsStillImageFile(const QString& fname) {
    const QString suffix = QFileInfo(fname).suffix().toLower();
    // The suffix is lower-cased and looked up as '.' plus suffix inside the comma-joined list; an
    // empty suffix is refused first because "." alone would be found in the list.
    return !suffix.isEmpty() && QStringLiteral(".jpg,.jpeg,.png").contains(u'.' + suffix);
}

bool PictureTooLarge(QSize size_px) {
    // An invalid size means the header gave none: it is not refused here, and the decoded size is
    // checked later. The pixel count is taken in 64 bits so large sides cannot overflow int; e.g.
    // 8192 x 8192 passes, 8193 x 100 is refused on its width.
    if (!size_px.isValid()) return false;
    return size_px.width() > kMaxPictureSide_px || size_px.height() > kMaxPictureSide_px ||
           int64_t{size_px.width()} * size_px.height() > kMaxPicturePixels;
}

LoadedPicture LoadCustomPicture(const QString& fname, int rotation_deg, bool alphaMode, QSize window_px) {
    LoadedPicture out;
    // A wrong extension or a missing file returns a null image with no error text, so those cases
    // give no log line.
    if (!IsStillImageFile(fname) || !common::FileExistsCI(fname)) return out;
    const QString path = common::ResolvePath(fname);
    if (const QSize declared = DeclaredSize(path); PictureTooLarge(declared)) {
        out.error = TooLargeText(fname, declared);
        return out;
    }
    QImage image;
    if (!video::LoadImageWIC(path, image)) return out;
    if (PictureTooLarge(image.size())) {  // a file whose header did not tell its size
        out.error = TooLargeText(fname, image.size());
        return out;
    }
    // Every later step, rotation, scaling and the alpha region, then works on one 32-bit layout
    // with an alpha channel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (rotation_deg != 0) video::RotateBitmap(image, rotation_deg, true, 0);
    // Only alpha mode scales to the window, so that the shape taken from the pixels next matches
    // the window pixel for pixel; e.g. a 1024x768 picture in an 800x600 window is scaled down
    // first.
    if (alphaMode && image.size() != window_px)
        video::ScaleBitmapWIC(image, window_px.width(), window_px.height(), video::WICBitmapInterpolationModeFant);
    if (alphaMode) out.shape = RegionWithoutTransparentPixels(image);
    out.image = std::move(image);
    return out;
}

LoadedPicture LoadFramePicture(const QString& fname, QSize window_px) {
    LoadedPicture out;
    // The suffix is compared exactly here, so only a lower-case "png" is accepted.
    if (QFileInfo(fname).suffix() != QLatin1String("png") || !common::FileExistsCI(fname)) return out;
    const QString path = common::ResolvePath(fname);
    if (const QSize declared = DeclaredSize(path); PictureTooLarge(declared)) {
        out.error = TooLargeText(fname, declared);
        return out;
    }
    video::PngImage png;
    if (!video::PngImage::LoadFromFile(path, png)) return out;
    // A failed resize throws EPictureError; its message becomes the error text and no image is
    // returned.
    try {
        if (png.Image.size() != window_px) video::ResizePng(png, window_px.width(), window_px.height());
    } catch (const video::EPictureError& e) {
        out.error = QString::fromUtf8(e.what());
        return out;
    }
    out.image = std::move(png.Image);
    return out;
}

// Holds finished results by job number until Deliver takes them; owner becomes null in the
// loader's destructor, and wakePending keeps at most one queued Deliver outstanding.
struct PictureLoader::Inbox {
    std::mutex lock;
    PictureLoader* owner = nullptr;  // null once the loader is gone
    std::vector<std::pair<uint64_t, LoadedPicture>> done;
    bool wakePending = false;
};

PictureLoader::PictureLoader() : inbox_(std::make_shared<Inbox>()) { inbox_->owner = this; }

// The owner is cleared first, so a job that finishes during destruction is dropped instead of
// queueing a call; jobs not yet started are cleared, and the join waits only for the picture being
// decoded.
PictureLoader::~PictureLoader() {
    {
        std::lock_guard<std::mutex> hold(inbox_->lock);
        inbox_->owner = nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(jobsLock_);
        stopping_ = true;
        jobs_.clear();
    }
    jobsReady_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PictureLoader::Load(std::function<LoadedPicture()> load, std::function<void(LoadedPicture)> done) {
    // Job numbers start at 1 and only grow; waiting_ is touched only on the window thread, never
    // by the worker.
    const uint64_t job = ++nextJob_;
    waiting_[job] = std::move(done);
    {
        std::lock_guard<std::mutex> hold(jobsLock_);
        jobs_.emplace_back(job, std::move(load));
    }
    jobsReady_.notify_one();
    // The worker starts on the first Load and later calls reuse it.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
}

void PictureLoader::Work() {
    for (;;) {
        std::pair<uint64_t, std::function<LoadedPicture()>> next;
        {
            std::unique_lock<std::mutex> hold(jobsLock_);
            // A stop ends the worker even when jobs remain queued.
            jobsReady_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        LoadedPicture result;
        try {
            // If load throws, the default LoadedPicture with a null image is still delivered, so
            // the call-back always runs.
            result = next.second();
        } catch (...) {
            // A picture that cannot be decoded is simply not shown.
        }
        std::lock_guard<std::mutex> hold(inbox_->lock);
        if (!inbox_->owner) return;
        inbox_->done.emplace_back(next.first, std::move(result));
        // Only the first result since the last Deliver queues a call; e.g. three jobs finishing
        // before the window thread runs give one Deliver with three results.
        if (!inbox_->wakePending) {
            inbox_->wakePending = true;
            // Under the lock: the loader cannot go away meanwhile.
            QMetaObject::invokeMethod(inbox_->owner, "Deliver", Qt::QueuedConnection);
        }
    }
}

void PictureLoader::Deliver() {
    std::vector<std::pair<uint64_t, LoadedPicture>> arrived;
    {
        std::lock_guard<std::mutex> hold(inbox_->lock);
        // wakePending is cleared under the same lock as the swap, so a result added after the swap
        // queues a fresh Deliver; the call-backs then run without the inbox lock held.
        arrived.swap(inbox_->done);
        inbox_->wakePending = false;
    }
    for (auto& [job, picture] : arrived) {
        const auto it = waiting_.find(job);
        // A result whose call-back is no longer waiting is skipped.
        if (it == waiting_.end()) continue;
        auto done = std::move(it->second);
        waiting_.erase(it);
        done(std::move(picture));
    }
}

}  // namespace zindo::screens
