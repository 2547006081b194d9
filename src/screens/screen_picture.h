// ScreenPicture: the still pictures of one screen window - whether still image items become the
// custom image, the custom image (a still image item), the frame picture drawn under it, the
// per-pixel alpha mode and the transparent key colour with the window shape it last gave - and
// the loading of those pictures from files, which refuses pictures above a size limit before
// decoding them and runs on a worker thread (PictureLoader). The data is window-thread only;
// the load functions are safe on any thread. Owns its images.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace zindo::screens {

// The largest picture a screen decodes: at most 8192 pixels on a side and at most 64 Mpx
// (8192 x 8192), about 256 MB once decoded to 32 bits. Larger pictures are refused unread.
constexpr int kMaxPictureSide_px = 8192;
constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;

struct ScreenPicture {
    bool UseCustomImg = true;       // still image items show as the custom image, not through the player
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
    bool keyedShapeStale = false;   // the keyed shape must be given again at the next paint
    uint64_t customTicket = 0;      // the custom image load now wanted; older results are dropped
    bool CustomImgPending = false;  // a custom image is being decoded
    uint64_t frameTicket = 0;       // likewise for the frame picture
    QString curZnDShapeMaskFile;    // the shape mask last applied
    bool shapeMaskOn = false;       // the window is cut to shapeMask
    QRegion shapeMask;              // the shape mask's region at the window's size
    uint64_t maskTicket = 0;        // the shape mask load now wanted
    QRegion alphaShape;             // a per-pixel alpha picture's visible part (empty: none)

    // The shape the window is cut to apart from its key colour: the shape mask and the
    // per-pixel alpha picture's shape (both when both apply); empty for the whole window.
    QRegion shapeInForce() const;

    // A player item replaces the custom image: it is no longer drawn, its memory is freed, a
    // load still running is dropped and the custom and frame image files are forgotten (the
    // same files load again when asked).
    void DropCustomImage();
    QColor keyColour() const;
};

// True for the still-image extensions a screen shows as custom image (.jpg, .jpeg, .png).
bool IsStillImageFile(const QString& fname);

// The result of loading a picture: the image (null when it cannot be used) and, when it was
// refused or failed in a way worth a log line, why.
struct LoadedPicture {
    QImage image;
    QString error;
    QRegion shape;  // a window shape that comes with the picture (masks, per-pixel alpha)
};

// True when a picture of this size is above the limit.
bool PictureTooLarge(QSize size_px);

// Loads a still image for the custom image: turned by rotation_deg and, in per-pixel alpha
// mode, scaled to window_px, with the shape of its visible pixels. A null image when the file
// is missing, unreadable or too large.
LoadedPicture LoadCustomPicture(const QString& fname, int rotation_deg, bool alphaMode, QSize window_px);

// Loads a PNG frame picture scaled to window_px; a null image when it cannot be used.
LoadedPicture LoadFramePicture(const QString& fname, QSize window_px);

// Decodes pictures on a worker thread of its own for one window and hands each result to its
// call-back on the window thread. Jobs and results cross under the loader's own locks and the
// wake-up (a queued call by name) carries no data; nothing is delivered once the loader is
// gone. Created, used and destroyed on the window thread (destruction waits for the picture
// being decoded); the worker only runs load.
class PictureLoader : public QObject {
    Q_OBJECT
public:
    PictureLoader();
    ~PictureLoader() override;
    void Load(std::function<LoadedPicture()> load, std::function<void(LoadedPicture)> done);

private:
    Q_INVOKABLE void Deliver();
    void Work();  // worker thread

    struct Inbox;
    std::shared_ptr<Inbox> inbox_;
    std::map<uint64_t, std::function<void(LoadedPicture)>> waiting_;  // by job number
    uint64_t nextJob_ = 0;

    std::mutex jobsLock_;
    std::condition_variable jobsReady_;
    std::deque<std::pair<uint64_t, std::function<LoadedPicture()>>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace zindo::screens
