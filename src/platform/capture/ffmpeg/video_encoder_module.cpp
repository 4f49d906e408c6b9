// The video encoder module (kemu-video.so): pictures and the speaker's sound into an MP4
// (H.264 and AAC), a WebM (VP9 and Opus) or a Matroska file (FFV1 and FLAC, both lossless)
// with FFmpeg's libraries. Each picture is encoded once the next one (or the end) tells how
// long it lasted, so every frame carries its own duration: a variable frame rate.
#include <map>
#include <string>
#include <vector>

#include "platform/capture/video_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Frame times count in milliseconds: a picture shown for less than one is replaced by the
// next.
constexpr AVRational video_time_base{1, 1000};
// What the encoder is told to expect: the screen is looked at 50 times a second.
constexpr AVRational looks_per_second{50, 1};
constexpr std::int64_t us_per_ms = 1000;
// Encoders that take frames of any size get the sound in pieces of this many samples.
constexpr int variable_frame_samples = 4096;

// One row describes one output kind, and a recording picks its row by number: open() indexes the
// table with the container setting, so the rows must stay in the order of those setting values.
struct Encoding {
  const char* container;
  const char* video_encoder;
  AVPixelFormat pixel_format;
  // Pairs written as key=value with colons between them, the form open_codec() splits into an
  // option dictionary.
  const char* video_options;
  const char* audio_encoder;
  int sample_rate;  // 0: the sound's own
  // 0 leaves the encoder's own default in place, as the lossless row does.
  std::int64_t audio_bit_rate;
};

// clang-format off
const Encoding encodings[] = {
  {"mp4",      "libx264",    AV_PIX_FMT_YUV420P, "preset=veryfast:crf=20:bf=0",
   "aac",     0,     128'000},
  {"webm",     "libvpx-vp9", AV_PIX_FMT_YUV420P, "deadline=realtime:cpu-used=8:crf=32:b=0:row-mt=1:threads=auto",
   "libopus", 48000, 96'000},
  {"matroska", "ffv1",       AV_PIX_FMT_0RGB32,  "level=3:slicecrc=1",
   "flac",    0,     0},
};
// clang-format on

std::string error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Rounds to the nearest millisecond for times from 0 up: 1,499 us gives 1 and 1,500 us gives 2.
std::int64_t milliseconds(std::int64_t at_us) {
  return (at_us + us_per_ms / 2) / us_per_ms;
}

}  // namespace

// Everything one recording owns, passed to each function of the interface. The pointers start as
// null and are filled in step by step, so close() can release an object whose setup stopped
// halfway.
struct KemuVideo {
  std::string error;
  const Encoding* encoding = nullptr;
  int width_px = 0;
  int height_px = 0;
  int source_rate = 0;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVStream* video_stream = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* audio_stream = nullptr;
  SwsContext* converter = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* picture_frame = nullptr;
  AVFrame* sound_frame = nullptr;
  AVPacket* packet = nullptr;
  // The picture on the screen now, since pending_ms.
  std::vector<std::uint8_t> pending_rgb;
  std::int64_t pending_ms = 0;
  bool has_pending = false;
  // The durations of the frames sent to the video encoder, by their time, until their
  // packets come out.
  std::map<std::int64_t, std::int64_t> durations_ms;
  // The time of the next sound frame, counted in samples at the encoder's rate rather than at the
  // source's.
  std::int64_t sound_samples_sent = 0;
  bool finished = false;

  bool failed() const { return !error.empty(); }
  // Records the first failure; false, so callers can return it.
  bool fail(const std::string& what, int code) {
    // Later failures are often consequences of the first, so only the first text is kept. A text
    // that is set also makes usable() turn away further pictures and sound.
    if (error.empty()) error = what + ": " + error_text(code);
    return false;
  }
};

namespace {

// The global header flag has to be set before the codec is opened: containers that ask for it keep
// the codec's setup data in their own header instead of in the packets.
bool open_codec(KemuVideo& video, AVCodecContext* codec, const char* options) {
  if (video.format->oformat->flags & AVFMT_GLOBALHEADER)
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* settings = nullptr;
  if (options) av_dict_parse_string(&settings, options, "=", ":", 0);
  const int result = avcodec_open2(codec, codec->codec, &settings);
  // avcodec_open2 leaves a dictionary of the options it did not take, so this is freed on success
  // and on failure alike.
  av_dict_free(&settings);
  if (result < 0) return video.fail(std::string("cannot open ") + codec->codec->name, result);
  return true;
}

// Call this only with an opened codec, because opening fills in parameters that are copied here.
// The time base is just a wish: writing the header may change it, which is why write_packets()
// rescales.
AVStream* add_stream(KemuVideo& video, AVCodecContext* codec) {
  AVStream* stream = avformat_new_stream(video.format, nullptr);
  if (!stream) return nullptr;
  avcodec_parameters_from_context(stream->codecpar, codec);
  stream->time_base = codec->time_base;
  return stream;
}

AVCodecContext* codec_named(KemuVideo& video, const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) {
    video.fail(std::string("FFmpeg has no encoder ") + name, AVERROR_ENCODER_NOT_FOUND);
    return nullptr;
  }
  return avcodec_alloc_context3(codec);
}

bool open_video_stream(KemuVideo& video) {
  AVCodecContext* codec = video.video = codec_named(video, video.encoding->video_encoder);
  if (!codec) return false;
  codec->width = video.width_px;
  codec->height = video.height_px;
  codec->pix_fmt = video.encoding->pixel_format;
  codec->time_base = video_time_base;
  codec->framerate = looks_per_second;
  if (!open_codec(video, codec, video.encoding->video_options)) return false;
  video.video_stream = add_stream(video, codec);
  // Source and target sizes are equal, so this changes only the pixel format, from packed RGB to
  // what the encoder takes.
  video.converter = sws_getContext(video.width_px, video.height_px, AV_PIX_FMT_RGB24,
                                   video.width_px, video.height_px, codec->pix_fmt,
                                   SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  video.picture_frame = av_frame_alloc();
  if (!video.video_stream || !video.converter || !video.picture_frame)
    return video.fail("cannot set up the video", AVERROR(ENOMEM));
  video.picture_frame->format = codec->pix_fmt;
  video.picture_frame->width = codec->width;
  video.picture_frame->height = codec->height;
  // One picture buffer is allocated here and used again for every frame; the format and size must
  // be set first.
  const int result = av_frame_get_buffer(video.picture_frame, 0);
  return result >= 0 || video.fail("cannot set up the video", result);
}

// Turns mono 16-bit sound at the source's rate into the format and rate of the audio encoder,
// which must already be open. The fifo between them exists because resampled pieces rarely match
// the encoder's frame size; it grows when more is written than it was made for.
bool open_resampler(KemuVideo& video) {
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  AVCodecContext* codec = video.audio;
  int result = swr_alloc_set_opts2(&video.resampler, &codec->ch_layout, codec->sample_fmt,
                                   codec->sample_rate, &mono, AV_SAMPLE_FMT_S16, video.source_rate,
                                   0, nullptr);
  if (result >= 0) result = swr_init(video.resampler);
  if (result < 0) return video.fail("cannot set up the sound", result);
  video.fifo = av_audio_fifo_alloc(codec->sample_fmt, 1, variable_frame_samples);
  video.sound_frame = av_frame_alloc();
  return (video.fifo && video.sound_frame) ||
         video.fail("cannot set up the sound", AVERROR(ENOMEM));
}

bool open_audio_stream(KemuVideo& video) {
  AVCodecContext* codec = video.audio = codec_named(video, video.encoding->audio_encoder);
  if (!codec) return false;
  // Takes the first format the encoder lists, which may be a floating-point one; the resampler
  // then converts to it.
  codec->sample_fmt = codec->codec->sample_fmts ? codec->codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  codec->sample_rate =
      video.encoding->sample_rate ? video.encoding->sample_rate : video.source_rate;
  av_channel_layout_default(&codec->ch_layout, 1);
  // One tick is one sample, so a sound frame's time is simply the number of samples before it.
  codec->time_base = AVRational{1, codec->sample_rate};
  if (video.encoding->audio_bit_rate) codec->bit_rate = video.encoding->audio_bit_rate;
  if (!open_codec(video, codec, nullptr)) return false;
  video.audio_stream = add_stream(video, codec);
  if (!video.audio_stream) return video.fail("cannot set up the sound", AVERROR(ENOMEM));
  return open_resampler(video);
}

// The order matters. Both streams must exist before the header is written, and the path is opened
// only after both encoders are, so a missing encoder does not create or empty a file there.
bool open_file(KemuVideo& video, const char* path) {
  int result =
      avformat_alloc_output_context2(&video.format, nullptr, video.encoding->container, path);
  if (result < 0) return video.fail("cannot make the file", result);
  video.packet = av_packet_alloc();
  if (!video.packet) return video.fail("cannot set up the video", AVERROR(ENOMEM));
  if (!open_video_stream(video) || !open_audio_stream(video)) return false;
  result = avio_open(&video.format->pb, path, AVIO_FLAG_WRITE);
  if (result < 0) return video.fail("cannot open the file", result);
  result = avformat_write_header(video.format, nullptr);
  return result >= 0 || video.fail("cannot write the file", result);
}

// Writes every packet the encoder has ready; a video packet gets its frame's duration.
bool write_packets(KemuVideo& video, AVCodecContext* codec, AVStream* stream) {
  int result = 0;
  // Ends normally in two ways: EAGAIN means the encoder wants more input, EOF that it has been
  // drained.
  while ((result = avcodec_receive_packet(codec, video.packet)) == 0) {
    if (codec == video.video) {
      // Looked up before rescaling, while the packet's time is still in the milliseconds used as
      // the key. The duration set here is then rescaled along with the time.
      const auto duration = video.durations_ms.find(video.packet->pts);
      if (duration != video.durations_ms.end()) {
        video.packet->duration = duration->second;
        video.durations_ms.erase(duration);
      }
    }
    // With a stream time base of 1/16000, for example, a time of 40 ms becomes 640.
    av_packet_rescale_ts(video.packet, codec->time_base, stream->time_base);
    video.packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same one can be
    // filled again. It may hold packets back to put sound and picture in time order.
    result = av_interleaved_write_frame(video.format, video.packet);
    if (result < 0) return video.fail("cannot write the file", result);
  }
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
    return video.fail("cannot encode", result);
  return true;
}

// A null frame tells the encoder that no more input comes, and the packets it still holds are then
// written.
bool encode(KemuVideo& video, AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  const int result = avcodec_send_frame(codec, frame);
  if (result < 0) return video.fail("cannot encode", result);
  return write_packets(video, codec, stream);
}

void encode_pending_picture(KemuVideo& video, std::int64_t duration_ms) {
  AVFrame* frame = video.picture_frame;
  // The encoder may still refer to the buffer of the previous picture; this gives the frame a new
  // one in that case, so that drawing does not alter a picture already sent.
  int result = av_frame_make_writable(frame);
  if (result < 0) {
    video.fail("cannot encode", result);
    return;
  }
  const std::uint8_t* rows[] = {video.pending_rgb.data()};
  // Rows are packed without padding: a width of 320 pixels makes 960 bytes.
  const int row_bytes[] = {3 * video.width_px};
  sws_scale(video.converter, rows, row_bytes, 0, video.height_px, frame->data, frame->linesize);
  frame->pts = video.pending_ms;
  // Stored before encoding, since the packet for this frame may already come out within the call
  // below.
  video.durations_ms[video.pending_ms] = duration_ms;
  encode(video, video.video, video.video_stream, frame);
}

// Encoders of a fixed frame size take whole frames, but the last one may be shorter.
int sound_frame_samples(const AVCodecContext* codec) {
  const bool any_size = codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  return any_size || codec->frame_size <= 0 ? variable_frame_samples : codec->frame_size;
}

// Sends whole frames and leaves the rest in the fifo for the next call. With 1024-sample frames
// and 2500 samples waiting, two frames go out and 452 samples stay; with to_the_end they follow as
// a short last frame.
void encode_sound_frames(KemuVideo& video, bool to_the_end) {
  AVCodecContext* codec = video.audio;
  const int frame_samples = sound_frame_samples(codec);
  AVFrame* frame = video.sound_frame;
  while (!video.failed() && (av_audio_fifo_size(video.fifo) >= frame_samples ||
                             (to_the_end && av_audio_fifo_size(video.fifo) > 0))) {
    // Drops the old buffer, which the encoder may still be reading, and clears the fields, so all
    // of them are set again for each frame.
    av_frame_unref(frame);
    frame->nb_samples = std::min(frame_samples, av_audio_fifo_size(video.fifo));
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    const int result = av_frame_get_buffer(frame, 0);
    if (result < 0) {
      video.fail("cannot encode", result);
      return;
    }
    av_audio_fifo_read(video.fifo, reinterpret_cast<void**>(frame->data), frame->nb_samples);
    frame->pts = video.sound_samples_sent;
    video.sound_samples_sent += frame->nb_samples;
    encode(video, codec, video.audio_stream, frame);
  }
}

// Resamples to the encoder's rate and format; no samples flushes the resampler.
void resample(KemuVideo& video, const std::int16_t* samples, std::size_t count) {
  const int in_count = static_cast<int>(count);
  // An upper bound that includes samples the resampler still holds from earlier calls, so it can
  // be above zero even when flushing.
  const int out_room = swr_get_out_samples(video.resampler, in_count);
  std::uint8_t** converted = nullptr;
  int result = av_samples_alloc_array_and_samples(&converted, nullptr, 1, std::max(out_room, 1),
                                                  video.audio->sample_fmt, 0);
  if (result < 0) {
    video.fail("cannot resample", result);
    return;
  }
  const std::uint8_t* input = reinterpret_cast<const std::uint8_t*>(samples);
  result = swr_convert(video.resampler, converted, out_room, samples ? &input : nullptr, in_count);
  if (result < 0)
    video.fail("cannot resample", result);
  else if (result > 0)
    av_audio_fifo_write(video.fifo, reinterpret_cast<void**>(converted), result);
  // Two allocations: the sample data first, then the array of pointers that leads to it.
  av_freep(&converted[0]);
  av_freep(&converted);
}

bool usable(const KemuVideo* video) {
  return video && !video->failed() && !video->finished;
}

// Returns an object even when setup fails: the caller learns of that from error() and must still
// call close().
KemuVideo* open(const KemuVideoSettings* settings) {
  // The libraries would talk on standard error; kemu says a failure once, in its own words.
  av_log_set_level(AV_LOG_QUIET);
  auto* video = new KemuVideo;
  video->encoding = &encodings[settings->container];
  video->width_px = settings->width_px;
  video->height_px = settings->height_px;
  video->source_rate = settings->sample_rate;
  open_file(*video, settings->path);
  return video;
}

// A picture is held until a later one gives its duration. With pictures at 0, 40,000 and 40,300
// us, the second sends the first with 40 ms; the third also rounds to 40, so it replaces the
// second's pixels and keeps its start. Frame times sent to the encoder therefore always rise.
void picture(KemuVideo* video, const std::uint8_t* rgb, std::int64_t at_us) {
  if (!usable(video)) return;
  const std::int64_t at_ms = milliseconds(at_us);
  if (video->has_pending && at_ms > video->pending_ms)
    encode_pending_picture(*video, at_ms - video->pending_ms);
  if (!video->has_pending || at_ms > video->pending_ms) video->pending_ms = at_ms;
  // Copied, so the caller's pixels need to last only for this call.
  video->pending_rgb.assign(rgb, rgb + 3 * static_cast<std::size_t>(video->width_px) *
                                           static_cast<std::size_t>(video->height_px));
  video->has_pending = true;
}

void sound(KemuVideo* video, const std::int16_t* samples, std::size_t count) {
  if (!usable(video) || count == 0) return;
  resample(*video, samples, count);
  encode_sound_frames(*video, false);
}

// Sends what is still held, in order: the last picture, the resampler's remainder, the fifo's
// remainder, then what each encoder kept back. The trailer must follow the last packet. After a
// failure it returns early and leaves the file to close().
void finish(KemuVideo* video, std::int64_t at_us) {
  if (!usable(video)) return;
  video->finished = true;
  if (video->has_pending)
    encode_pending_picture(*video,
                           std::max<std::int64_t>(1, milliseconds(at_us) - video->pending_ms));
  resample(*video, nullptr, 0);
  encode_sound_frames(*video, true);
  if (!video->failed()) encode(*video, video->video, video->video_stream, nullptr);
  if (!video->failed()) encode(*video, video->audio, video->audio_stream, nullptr);
  if (video->failed()) return;
  int result = av_write_trailer(video->format);
  if (result < 0) video->fail("cannot write the file", result);
  // Closing writes out buffered bytes, so it can fail even after a good trailer. It also sets the
  // pointer to null, which keeps close() from closing the file twice.
  result = avio_closep(&video->format->pb);
  if (result < 0) video->fail("cannot write the file", result);
}

// The text belongs to the recording and is gone after close(), so a caller that needs it longer
// must copy it.
const char* error(const KemuVideo* video) {
  return video->failed() ? video->error.c_str() : nullptr;
}

// Releases everything without completing the file: finish() has to come first for a trailer. The
// file handle is closed before the format context is freed, as freeing the context does not close
// it.
void close(KemuVideo* video) {
  if (video->format && video->format->pb) avio_closep(&video->format->pb);
  avformat_free_context(video->format);
  avcodec_free_context(&video->video);
  avcodec_free_context(&video->audio);
  sws_freeContext(video->converter);
  swr_free(&video->resampler);
  if (video->fifo) av_audio_fifo_free(video->fifo);
  av_frame_free(&video->picture_frame);
  av_frame_free(&video->sound_frame);
  av_packet_free(&video->packet);
  delete video;
}

// Filled in by position, so the order must follow the fields of KemuVideoInterface.
const KemuVideoInterface interface { open, picture, sound, finish, error, close };

}  // namespace

extern "C" __attribute__((visibility("default"))) const KemuVideoInterface* kemu_video_interface() {
  return &interface;
}
