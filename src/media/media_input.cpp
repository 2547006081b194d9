/*
 * Owns and releases FFmpeg objects and opens inputs. OpenMediaInput opens the container with the
 * gate as interrupt callback, picks the streams and opens a decoder for each. RewindMediaInput and
 * ReadStartAhead reuse an open input for a replay; ReadStartAhead leaves the first picture and
 * early sound packets in read_ahead. InputOpenJob runs OpenMediaInput on its own thread and
 * publishes the result under mu_ and cv_; callers wait for it, take it or abandon it.
 * OpenGate::Interrupt is what FFmpeg polls to stop a blocked read.
 */
#include "media/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace zindo::media {

// ---------------------------------------------------------------- OpenedInput

void ReadAheadStart::Clear() {
    av_frame_free(&picture);
    for (AVPacket*& packet : audio) av_packet_free(&packet);
    audio.clear();
}

OpenedInput::~OpenedInput() {
    read_ahead.Clear();  // before the decoder its picture came from
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    // The stream pointers belong to the format context and are released with it.
    if (format) avformat_close_input(&format);
}

int OpenedInput::AudioIndex() const { return audio_stream ? audio_stream->index : -1; }
int OpenedInput::VideoIndex() const { return video_stream ? video_stream->index : -1; }

double OpenedInput::DurationSeconds() const {
    // format->duration is in AV_TIME_BASE units (microseconds): 90,000,000 gives 90.0 s; unset or
    // non-positive gives 0.
    return format && format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;
}

// ---------------------------------------------------------------- OpenOptions

OpenOptions::~OpenOptions() {
    av_dict_free(&format);
    av_dict_free(&audio);
    av_dict_free(&video);
}

OpenOptions::OpenOptions(OpenOptions&& other) noexcept { *this = std::move(other); }

OpenOptions& OpenOptions::operator=(OpenOptions&& other) noexcept {
    if (this == &other) return *this;
    // Each of this object's dictionaries is freed before it takes the other's, and the other's
    // pointer is cleared so its destructor frees nothing twice.
    for (auto [mine, theirs] : {std::pair{&format, &other.format}, {&audio, &other.audio}, {&video, &other.video}}) {
        av_dict_free(mine);
        *mine = *theirs;
        *theirs = nullptr;
    }
    return *this;
}

OpenOptions OpenOptions::Copy() const {
    OpenOptions c;
    av_dict_copy(&c.format, format, 0);
    av_dict_copy(&c.audio, audio, 0);
    av_dict_copy(&c.video, video, 0);
    return c;
}

// ---------------------------------------------------------------- opening

namespace {

AVFormatContext* OpenFormat(const QByteArray& path, AVDictionary** options, AVIOInterruptCB interrupt) {
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return nullptr;
    // Set before opening, so the gate can interrupt avformat_open_input itself and not only later
    // reads.
    format->interrupt_callback = interrupt;
    if (avformat_open_input(&format, path.constData(), nullptr, options) < 0) return nullptr;  // freed by FFmpeg
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return nullptr;
    }
    return format;
}

// The first audio stream and the first video stream that is not an attached (cover) picture.
void ChooseStreams(OpenedInput& in) {
    for (unsigned i = 0; i < in.format->nb_streams; ++i) {
        AVStream* st = in.format->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        // Later streams of a kind already chosen are skipped, so stream order decides.
        if (type == AVMEDIA_TYPE_AUDIO && !in.audio_stream)
            in.audio_stream = st;
        else if (type == AVMEDIA_TYPE_VIDEO && !in.video_stream && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            in.video_stream = st;
    }
}

AVCodecContext* OpenDecoder(AVStream* st, AVDictionary** options) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, options) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    // Lets the decoder read packet timestamps in the stream's own time base.
    ctx->pkt_timebase = st->time_base;
    return ctx;
}

}  // namespace

bool OpenMediaInput(const QByteArray& path, OpenOptions& options, OpenedInput& in) {
    // FFmpeg keeps the gate's address, so `in` must not move while the format is open.
    in.format = OpenFormat(path, &options.format, AVIOInterruptCB{&OpenGate::Interrupt, &in.gate});
    if (!in.format) return false;
    ChooseStreams(in);
    // The assignment sits inside the condition: a decoder that fails to open fails the whole open,
    // while a file without sound simply leaves in.audio null.
    if (in.audio_stream && !(in.audio = OpenDecoder(in.audio_stream, &options.audio))) return false;
    if (in.video_stream && !(in.video = OpenDecoder(in.video_stream, &options.video))) return false;
    return true;
}

bool RewindMediaInput(OpenedInput& in) {
    in.read_ahead.Clear();
    if (!in.format) return false;
    // With stream index -1, timestamps are in AV_TIME_BASE units, and the range min..start lets
    // the seek land at or before the start.
    const int64_t start = in.format->start_time != AV_NOPTS_VALUE ? in.format->start_time : 0;
    if (avformat_seek_file(in.format, -1, std::numeric_limits<int64_t>::min(), start, start, 0) < 0) return false;
    if (in.audio) avcodec_flush_buffers(in.audio);
    if (in.video) avcodec_flush_buffers(in.video);
    return true;
}

bool ReadStartAhead(OpenedInput& in, const std::function<bool()>& give_up) {
    // A first picture comes within a few packets; a file that needs more is read as usual.
    constexpr int kMaxPackets = 512;
    if (!in.video || !RewindMediaInput(in)) return false;
    ReadAheadStart& start = in.read_ahead;
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    bool ready = false;
    for (int n = 0; packet && picture && !ready && n < kMaxPackets && !give_up(); ++n) {
        if (av_read_frame(in.format, packet) < 0) break;
        if (packet->stream_index == in.AudioIndex()) {
            // The filled packet is kept whole and a fresh one allocated; if that allocation fails,
            // the loop condition ends the loop.
            start.audio.push_back(packet);
            packet = av_packet_alloc();
            continue;
        }
        if (packet->stream_index == in.VideoIndex()) {
            const int sent = avcodec_send_packet(in.video, packet);
            // Unreferenced whether or not the send worked, so the packet can be refilled by the
            // next read.
            av_packet_unref(packet);
            if (sent == AVERROR(EAGAIN)) break;  // a picture waiting: the packet would be lost
            // One receive per packet; a decoder that needs more input returns EAGAIN here, and the
            // loop reads on.
            ready = sent >= 0 && avcodec_receive_frame(in.video, picture) >= 0;
            continue;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (!ready) {
        av_frame_free(&picture);
        start.Clear();
        return false;
    }
    start.picture = picture;
    return true;
}

int OpenGate::Interrupt(void* gate) {
    auto* g = static_cast<OpenGate*>(gate);
    if (g->give_up.load()) return 1;
    if (const std::atomic<bool>* stop = g->stop.load(); stop && stop->load()) return 1;
    const double deadline_s = g->deadline_s.load();
    // An infinite deadline or no time source means no timeout. Only a passed deadline sets
    // timed_out, so giving up through give_up or stop is not reported as a timeout.
    if (deadline_s == std::numeric_limits<double>::infinity() || !g->time || g->time->NowSeconds() < deadline_s) return 0;
    g->timed_out.store(true);
    return 1;
}

// ---------------------------------------------------------------- InputOpenJob

InputOpenJob::InputOpenJob(QByteArray path, OpenOptions options, MediaTime& time, double deadline_s)
    : path_(std::move(path)), options_(std::move(options)), input_(std::make_unique<OpenedInput>()) {
    input_->gate.time = &time;
    input_->gate.deadline_s.store(deadline_s);
}

std::shared_ptr<InputOpenJob> InputOpenJob::Start(QByteArray path, OpenOptions options, MediaTime& time,
                                                  double deadline_s, std::function<void()> done) {
    // Built with new because the constructor is private.
    std::shared_ptr<InputOpenJob> job(new InputOpenJob(std::move(path), std::move(options), time, deadline_s));
    // The thread keeps the job alive: an abandoned open may finish after its player is gone.
    job->thread_ = std::thread([self = job, done = std::move(done)]() mutable { self->Run(std::move(done)); });
    return job;
}

InputOpenJob::~InputOpenJob() {
    if (!thread_.joinable()) return;
    // The last owner is the thread itself when its player let go first.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void InputOpenJob::Run(std::function<void()> done) {
    // input_ is only read by others under the lock, and only its gate before the end.
    OpenedInput* in = input_.get();
    const bool ok = OpenMediaInput(path_, options_, *in);
    std::lock_guard lock(mu_);
    // Copied to the job's own atomic so TimedOut stays readable after input_ is taken or reset.
    timed_out_.store(in->gate.timed_out.load());
    if (!ok) input_.reset();
    finished_ = true;
    cv_.notify_all();
    // done runs under mu_, so Abandon, WaitFor and TakeResult on other threads wait until it
    // returns.
    if (!abandoned_ && done) done();
}

void InputOpenJob::Abandon() {
    std::lock_guard lock(mu_);  // a `done` under way completes first; none follows
    abandoned_ = true;
    // input_ is null once the open failed or was taken; nothing is left to interrupt then.
    if (input_) input_->gate.give_up.store(true);
}

bool InputOpenJob::WaitFor(int wait_ms) {
    std::unique_lock lock(mu_);
    // The predicate also covers a finish that came before the wait; false means the time ran out.
    return cv_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return finished_; });
}

std::unique_ptr<OpenedInput> InputOpenJob::TakeResult() {
    std::lock_guard lock(mu_);
    if (!finished_) return nullptr;
    return std::move(input_);
}

OpenOptions InputOpenJob::TakeOptions() {
    std::lock_guard lock(mu_);
    return std::move(options_);
}

}  // namespace zindo::media
