// TVLCForm: the frame path (a due frame to the GPU panel, the parent screen or the software
// bitmap), painting, and the custom and frame pictures it draws.
#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

#include "common/clock.h"
#include "common/debug_trace.h"
#include "media/video_frame_queue.h"
#include "screens/screen_window.h"
#include "screens/shape_mask.h"
#include "video/driver2_panel.h"
#include "video/opengl_panel.h"
#include "video/picture_routines.h"

namespace zindo::screens {

void TVLCForm::OpenGLPanelInit() {
    ScreenPlayer* player = Player();
    if (!player) return;
    if (picture_.TransparentColor) player->SetZnDDriver(video::TZnDDriver::pdSoftware);
    if (player->ZnDDriver() != video::TZnDDriver::pdOpenGL || OpenGLPanel_) return;
    video::TOpenGLVideoControl* panel = nullptr;
    if (layout_.useDX11) {
        // Video driver 2: the panel with the second GPU panel's look, on OpenGL here.
        common::DebugTrace(tracePrefix() + QStringLiteral(" == DIRECTX CONTROL CREATED  =="));
        panel = new video::TDX11VideoControl(panel_, &clock_);
    } else {
        common::DebugTrace(tracePrefix() + QStringLiteral(" == OPENGL CONTROL STARTUP  =="));
        panel = new video::TOpenGLVideoControl(panel_, &clock_);
    }
    panel->sdl_drivers = layout_.sdlDriver.toUtf8();
    panel->SetZnDName(QStringLiteral("ZND") + QString::number(ScreenNumber()));
    panel->setGeometry(0, 0, panel_->width(), panel_->height());
    panel->SetRotation(static_cast<float>(layout_.curRotation));
    panel->SetQuality(static_cast<video::TVideoQuality>(std::clamp(layout_.ZndQuality, 0, 3)));
    panel->show();
    OpenGLPanel_ = panel;
    layout_.setGpuPanel(panel);
}

void TVLCForm::StartPanelEffect(int EF, double IN, double ED) {
    if (OpenGLPanel_ && EF >= 0 && IN > 0)
        OpenGLPanel_->StartEffectType(static_cast<video::TEffectType>(EF), static_cast<float>(IN), static_cast<float>(ED));
}

void TVLCForm::StopPanelEffects(int EF) {
    if (OpenGLPanel_ && EF == 0) OpenGLPanel_->DisableEffects();
}

void TVLCForm::videoFrameMessage(uintptr_t frameId) {
    ScreenPlayer* player = Player();
    if (!player || player->IsStopping() || closing_) return;
    media::TVideoFrameQueue* queue = player->VideoQueue();
    if (!queue) return;
    const video::PVideoFrame frame = queue->Peek();
    // Only the frame this message announced: a later head may still be judged (and dropped)
    // by the render thread.
    if (!frame || reinterpret_cast<uintptr_t>(frame) != frameId) return;
    lastVideoFrame_ms_ = clock_.monotonicMs();
    if (player->ZnDDriver() == video::TZnDDriver::pdOpenGL) {
        OpenGLPanelInit();
        if (OpenGLPanel_) OpenGLPanel_->UpdateFrame(frame->Frame);
        frameState_.hasFrame = true;
    } else if (context::ScreenPeer* parent = parentScreen()) {
        parent->ChildFrame(frame);
    } else {
        tellSoftwareFrameSize();  // a resized window gets pictures of its new size from the next one on
        if (frames_.CopyFrame(*frame, layout_.curRotation)) frameState_.hasFrame = true;
    }
    const int counter = frame->FrameCounter;
    queue->Pop();
    if (OpenGLPanel_ && player->ZnDDriver() == video::TZnDDriver::pdOpenGL)
        renderPanel();  // the panel shows on its own native surface
    else
        update();
    if (common::DebugTraceEnabled()) common::DebugTrace(tracePrefix() + QStringLiteral(" Frame shown ") + QString::number(counter));
}

// Software drawing: the player makes its pictures at the size of the video area (turned back
// by the rotation), so the paint draws them without scaling; unturned ones it may leave in
// the decoder's format for the paint to convert straight into the window. A child screen's
// pictures keep their own size; the parent scales them as it blends them.
void TVLCForm::tellSoftwareFrameSize() {
    ScreenPlayer* player = Player();
    if (!player) return;
    if (isChildScreen()) {
        player->SetSoftwareFrameSize(0, 0);
        player->SetSoftwarePaintConversion(false);
        return;
    }
    // The paint converts unturned pictures itself, except on a keyed window, whose frames
    // stay in the frame bitmap, and while a child screen's picture is blended into them.
    player->SetSoftwarePaintConversion(layout_.curRotation == 0 && !picture_.TransparentColor &&
                                       !frameState_.hasAniFrame);
    const QSize area = layout_.SetupPositionVLC.size();
    const QSize frame = RotatedFrameSize(area.width(), area.height(), layout_.curRotation);
    player->SetSoftwareFrameSize(frame.width(), frame.height());
}

void TVLCForm::ChildFrame(const video::TVideoFrame* frame) {
    if (frame) {
        if (OpenGLPanel_) {
            if (frame->Data && frame->Format == video::kPixelFormatBgra)
                OpenGLPanel_->SetAniOverlayImage(frame->Width, frame->Height, frame->Data);
            frameState_.hasFrame = true;
        } else if (Player() && Player()->ZnDDriver() != video::TZnDDriver::pdOpenGL) {
            CopyChildFrame(*frame, layout_.curRotation, aniFrame_);
            frameState_.hasAniFrame = true;
        }
        update();
        return;
    }
    if (OpenGLPanel_) OpenGLPanel_->SetHasAniOverlay(false);
    frameState_.hasFrame = true;
    OnZndChildStop();
    update();
    frameState_.hasAniFrame = false;
}

void TVLCForm::overlayChanged() {
    if (closing_) return;
    // The overlay stays marked for composition, so a later tick asks again if frames stop.
    if (frameState_.hasFrame && frameState_.drawVideoFrame &&
        clock_.monotonicMs() - lastVideoFrame_ms_ < kOverlayRidesVideo_ms)
        return;
    update();
}

void TVLCForm::ClearPlayerPanel() {
    frameState_.ClearBackgroundFlag = true;
    repaint();
}

void TVLCForm::renderPanel() {
    if (!OpenGLPanel_ || !frameState_.drawVideoFrame || !frameState_.hasFrame) return;
    OpenGLPanel_->SetAlpha(std::min(frameState_.FadeAlpha, 255));
    overlay_.handToPanel(*OpenGLPanel_);
    OpenGLPanel_->Render();
    ++framesPainted_;
}

void TVLCForm::paintEvent(QPaintEvent* /*event*/) {
    if (picture_.TransparentColor && !OpenGLPanel_ && !shuttingDown()) {
        paintKeyed();
        return;
    }
    QPainter painter(this);
    paintBackground(painter);
    if (!shuttingDown()) paintContent(painter);
}

// A full-window 1080p frame would otherwise be drawn over a freshly filled window thirty times
// a second. A translucent window (per-pixel alpha mode) has no background: its backing store
// starts each paint cleared.
void TVLCForm::paintBackground(QPainter& painter) {
    if (testAttribute(Qt::WA_NoSystemBackground) || softwareFrameCoversWindow()) return;
    painter.fillRect(rect(), palette().brush(QPalette::Window));
}

bool TVLCForm::softwareFrameCoversWindow() const {
    const ScreenFrameState& fs = frameState_;
    if (OpenGLPanel_ || !fs.hasFrame || !fs.drawVideoFrame || fs.FadeAlpha < 255 || panel_->isHidden() || shuttingDown())
        return false;
    return frames_.HasPicture() && layout_.SetupPositionVLC.contains(rect());
}

// Keyed window: compose the picture off screen, show it, and cut the key colour away from the
// window's shape (set after this paint, so the paint is not re-entered). What no picture
// covers (an idle window, the edges around a smaller video area) is the window's background,
// which a key colour given with FN 19 is too: cut away with it.
void TVLCForm::paintKeyed() {
    QImage composed(size(), QImage::Format_RGB32);
    composed.fill(palette().color(QPalette::Window));
    {
        QPainter offscreen(&composed);
        paintContent(offscreen);
    }
    QPainter(this).drawImage(0, 0, composed);
    QRegion shown(QBitmap::fromImage(composed.createMaskFromColor(picture_.keyColour().rgb(), Qt::MaskInColor)));
    // A shape mask or a per-pixel alpha picture's shape cuts the window as well.
    if (const QRegion shape = picture_.shapeInForce(); !shape.isEmpty()) shown &= shape;
    if (WindowMasksWork() && (shown != picture_.keyedShape || picture_.keyedShapeStale)) {
        picture_.keyedShape = shown;
        picture_.keyedShapeStale = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (picture_.TransparentColor)
                    setMask(picture_.keyedShape.isEmpty() ? QRegion(0, 0, 1, 1) : picture_.keyedShape);
            },
            Qt::QueuedConnection);
    }
}

// Hooking mode: while a video shows, the label overlay is part of its picture (stretched into
// the video area, fading and hiding with it, on the GPU panel or in the software drawing
// alike); without a video it covers the window, as its own window would.
void TVLCForm::paintContent(QPainter& painter) {
    paintPicture(painter);
    if (!(frameState_.hasFrame && frameState_.drawVideoFrame)) overlay_.paintOver(painter, rect());
}

void TVLCForm::paintPicture(QPainter& painter) {
    if (frameState_.ClearBackgroundFlag) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        frameState_.ClearBackgroundFlag = false;
    }
    const ScreenPicture& pic = picture_;
    if (pic.isAlphaPNGOnly && !pic.CustomImg.isNull() && !pic.DrawCustomImg) {
        // Per-pixel alpha mode: the picture is the window's whole content, transparency and all.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, pic.CustomImg);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (pic.DrawFramePNG && !pic.FramePNG.isNull()) painter.drawImage(0, 0, pic.FramePNG);
    if (pic.DrawCustomImg && !pic.CustomImg.isNull()) painter.drawImage(layout_.SetupPositionVLC, pic.CustomImg);
    if (!frameState_.hasFrame || !frameState_.drawVideoFrame) return;
    if (frames_.TakeNewFrame()) common::DebugTrace(QStringLiteral(" **NewFrame Size INIT**"));
    if (OpenGLPanel_) {
        renderPanel();
        return;
    }
    if (panel_->isHidden()) return;
    const bool blendsChild = frameState_.hasAniFrame && aniFrame_ && aniFrame_->HasPixels();
    if (!frames_.decoded.Empty()) {
        // The decoder's picture goes straight into the window's pixels unless it is faded,
        // blended or turned; then it becomes the frame bitmap first.
        const bool plain = frameState_.FadeAlpha >= 255 && !blendsChild && layout_.curRotation == 0;
        if (plain && frames_.decoded.PaintDirect(painter, layout_.SetupPositionVLC)) {
            overlay_.paintOver(painter, layout_.SetupPositionVLC);
            ++framesPainted_;
            return;
        }
        frames_.SettleDecoded(layout_.SetupPositionVLC.size(), layout_.curRotation);
    }
    if (!frames_.curFrame || !frames_.curFrame->HasPixels()) return;
    video::TFastBitmap& cur = *frames_.curFrame;
    if (blendsChild)
        video::BlendImage32(aniFrame_->bits(), aniFrame_->Width(), aniFrame_->Height(), cur.bits(), cur.Width(), cur.Height(), 0,
                     0, cur.Width(), cur.Height());
    cur.DrawTOFrame(painter, layout_.SetupPositionVLC, 0, 0, frameState_.FadeAlpha);
    // The labels take the video's opacity, as the GPU panel draws its overlay layer. They are
    // not blended into curFrame itself: a paint without a new frame would blend them twice.
    overlay_.paintOver(painter, layout_.SetupPositionVLC, frameState_.FadeAlpha);
    ++framesPainted_;
}

// ---------------------------------------------------------------- custom and frame images

void TVLCForm::setFormZnDAlpha() {
    picture_.ZnDAlphaMode = true;
    picture_.isAlphaPNGOnly = true;
    picture_.UseCustomImg = true;
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
}

// The picture is decoded on a worker thread; a later request (or a player item) makes the
// result of an earlier one stale, and it is dropped when it arrives.
void TVLCForm::assignCustomImg(const QString& fname) {
    if (fname == picture_.CustomImgCurFile) return;
    picture_.DrawCustomImg = false;
    if (layout_.ScreenState == 3) return;
    picture_.CustomImgCurFile = fname;
    if (!IsStillImageFile(fname)) return;
    if (!picture_.isAlphaPNGOnly) picture_.CustomImg = QImage();  // no longer drawn: free it now
    const uint64_t ticket = ++picture_.customTicket;
    picture_.CustomImgPending = true;
    const int rotation_deg = layout_.curRotation;
    const bool alphaMode = picture_.isAlphaPNGOnly;
    const QSize window_px = size();
    pictureLoader_.Load(
        [=] { return LoadCustomPicture(fname, rotation_deg, alphaMode, window_px); },
        [this, ticket](LoadedPicture loaded) {
            if (ticket != picture_.customTicket || closing_) return;
            picture_.CustomImgPending = false;
            if (!loaded.error.isEmpty()) ctx_.log.Line(loaded.error);
            if (loaded.image.isNull()) return;
            picture_.CustomImg = std::move(loaded.image);
            if (picture_.isAlphaPNGOnly) {
                // The picture becomes the whole window with its transparency: the window takes
                // its shape too, which shows it cut out where no compositing manager blends.
                picture_.alphaShape = std::move(loaded.shape);
                applyWindowShape();
            } else {
                picture_.DrawCustomImg = true;
            }
            update();
        });
}

void TVLCForm::assignFramePNG(const QString& fname) {
    if (fname == picture_.FrameImgFileCur) return;
    picture_.DrawFramePNG = false;
    if (layout_.ScreenState == 3) return;
    picture_.FrameImgFileCur = fname;
    picture_.FramePNG = QImage();  // no longer drawn: free it now
    const uint64_t ticket = ++picture_.frameTicket;
    const QSize window_px = size();
    pictureLoader_.Load(
        [=] { return LoadFramePicture(fname, window_px); },
        [this, ticket](LoadedPicture loaded) {
            if (ticket != picture_.frameTicket || closing_) return;
            if (!loaded.error.isEmpty()) ctx_.log.Line(loaded.error);
            if (loaded.image.isNull()) return;
            picture_.FramePNG = std::move(loaded.image);
            picture_.DrawFramePNG = true;
            if (layout_.ScreenState == 0 && isHidden()) {
                panel_->hide();
                show();
            }
            update();
        });
}

bool TVLCForm::pictureLoading() const { return picture_.CustomImgPending; }

}  // namespace zindo::screens
