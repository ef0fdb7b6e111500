// Video playback on FFmpeg.
//
// A worker thread reads the file, decodes its pictures into a queue of a few RGB frames and feeds
// its soundtrack to an OpenAL source of its own on the sound device's context. The main thread,
// at every peek of the message queue, takes the frames whose time has come, draws the newest over
// the owner window with a GL context of the video's own (so the game's GL state stays as it was),
// and turns the end of the file, or the user's break-off, into events for the notify window.
// The queue and the clock's end are shared under the lock; the stop request and the decoder's
// end are atomics. Everything else belongs to one thread: the decoding state to the worker while
// it runs, the window side to the main thread.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <AL/al.h>
#include <AL/alc.h>
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SdlPlatform.h"

namespace {

// A picture side read from the file is checked against this before anything is allocated for it.
constexpr int kMaxSide = 4096;
constexpr size_t kQueuedFrames = 4;
constexpr int kSoundRate = 44100;
constexpr int kLowestSoundRate = 4000;
constexpr int kHighestSoundRate = 192000;
constexpr int kSoundParts = 8;
constexpr size_t kSoundPartFrames = kSoundRate / 20;  // 50 ms of stereo 16-bit frames
constexpr double kDefaultFrameTime = 1.0 / 25;

struct sVideoFrame {
  double time = 0;
  std::vector<uint8_t> rgb;
};

struct sMemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

int ReadMemory(void* opaque, uint8_t* out, int size) {
  auto* reader = static_cast<sMemoryReader*>(opaque);
  const size_t count = std::min(size_t(std::max(size, 0)), reader->size - reader->at);
  if (count == 0) return AVERROR_EOF;
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
  return int(count);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* reader = static_cast<sMemoryReader*>(opaque);
  if (whence & AVSEEK_SIZE) return int64_t(reader->size);
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(reader->at); break;
    case SEEK_END: base = int64_t(reader->size); break;
    default: return -1;
  }
  if (offset < -base || offset > int64_t(reader->size) - base) return -1;
  reader->at = size_t(base + offset);
  return int64_t(reader->at);
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

double Seconds(int64_t count, AVRational unit) { return double(count) * av_q2d(unit); }

}  // namespace

struct SysVideo {
  // Made on the main thread before the worker starts, then the worker's alone until it is joined.
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  sMemoryReader memory;
  AVCodecContext* picture = nullptr;
  int pictureStream = -1;
  AVRational pictureUnit{1, 25};
  double frameTime = kDefaultFrameTime;
  double nextTime = 0;  // for frames without a time of their own
  AVCodecContext* sound = nullptr;
  int soundStream = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  bool resamplerFailed = false;
  // What the resampler was made for: a frame of another rate, channel count or sample format
  // (a stream may change midway) is dropped, as the resampler would read past its planes.
  int soundRateIn = 0;
  int soundChannelsIn = 0;
  int soundFormatIn = -1;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int width = 0;
  int height = 0;
  int decodedFrames = 0;
  ALuint source = 0;
  ALuint parts[kSoundParts] = {};
  std::vector<ALuint> freeParts;
  std::vector<int16_t> pendingSound;  // interleaved stereo not yet a whole part

  // Shared between the threads.
  std::mutex lock;
  std::condition_variable frameTaken;
  std::deque<sVideoFrame> frames;  // under the lock
  double endTime = 0;              // under the lock: the end of the last frame decoded
  std::atomic<bool> stop{false};
  std::atomic<bool> decodeEnded{false};
  std::thread worker;

  // The main thread's.
  bool running = false;
  bool ended = false;
  int64_t startCounter = 0;
  SysWindow* owner = nullptr;
  bool visible = false;
  uint32_t style = 0;
  SysWindow* notify = nullptr;
  UINT notifyMessage = 0;
  std::deque<long> events;
  HGLRC gl = nullptr;
  GLuint texture = 0;
  bool textureMade = false;
  bool drawFailed = false;
};

namespace {

std::vector<SysVideo*> gVideos;  // every open video (main thread)

void FreeDecoding(SysVideo* video) {
  av_packet_free(&video->packet);
  av_frame_free(&video->frame);
  avcodec_free_context(&video->picture);
  avcodec_free_context(&video->sound);
  sws_freeContext(video->scaler);
  video->scaler = nullptr;
  swr_free(&video->resampler);
  avformat_close_input(&video->format);
  if (video->io) {
    av_freep(&video->io->buffer);
    avio_context_free(&video->io);
  }
}

AVCodecContext* OpenDecoder(AVStream* stream, const AVCodec* codec) {
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  // One thread per decoder: the worker is the decoding thread, and codec threads of its own
  // would only add hand-overs for videos this small.
  context->thread_count = 1;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
      avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
  }
  return context;
}

// Finds the streams and opens their decoders on an opened container; logs why it cannot.
bool OpenStreams(SysVideo* video, const char* name) {
  video->format->max_analyze_duration = 2 * AV_TIME_BASE;
  int result = avformat_find_stream_info(video->format, nullptr);
  if (result < 0) {
    Sys_Log(1, "The video \"%s\" cannot be read: %s", name, AvErrorText(result).c_str());
    return false;
  }
  const AVCodec* codec = nullptr;
  video->pictureStream = av_find_best_stream(video->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (video->pictureStream < 0 || !codec) {
    Sys_Log(1, "The video \"%s\" has no picture stream this build can decode", name);
    return false;
  }
  AVStream* stream = video->format->streams[video->pictureStream];
  const int width = stream->codecpar->width;
  const int height = stream->codecpar->height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    Sys_Log(1, "The video \"%s\" has a picture size of %d x %d (at most %d a side)", name, width,
            height, kMaxSide);
    return false;
  }
  video->picture = OpenDecoder(stream, codec);
  if (!video->picture) {
    Sys_Log(1, "The video \"%s\" has a picture stream its decoder refuses", name);
    return false;
  }
  video->width = width;
  video->height = height;
  video->pictureUnit = stream->time_base;
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
                                                         : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    const double frameTime = av_q2d(av_inv_q(rate));
    if (frameTime > 0.001 && frameTime < 10) video->frameTime = frameTime;
  }

  const AVCodec* soundCodec = nullptr;
  video->soundStream = av_find_best_stream(video->format, AVMEDIA_TYPE_AUDIO, -1,
                                           video->pictureStream, &soundCodec, 0);
  if (video->soundStream >= 0 && soundCodec) {
    video->sound = OpenDecoder(video->format->streams[video->soundStream], soundCodec);
    if (!video->sound) Sys_Log(2, "The video \"%s\" plays without its sound: no decoder", name);
  }
  if (!video->sound) video->soundStream = -1;
  video->packet = av_packet_alloc();
  video->frame = av_frame_alloc();
  return video->packet && video->frame;
}

SysVideo* Opened(SysVideo* video, bool ok) {
  if (!ok) {
    FreeDecoding(video);
    delete video;
    return nullptr;
  }
  gVideos.push_back(video);
  return video;
}

// Videos are AVI files on disk. Anything else is refused before it is read: the library's other
// containers include playlists and lists of files, through which a video file could make the
// player open other files or network addresses.
AVDictionary* OpenOptions() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", "avi", 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  return options;
}

void QuietLibraries() {
  // Our own lines say what failed; the libraries' would only repeat it on standard error.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// --- The worker's side -------------------------------------------------------------------------

void PushFrame(SysVideo* video, double time, bool keep) {
  video->decodedFrames++;
  if (!keep) return;
  sVideoFrame frame;
  frame.time = time;
  frame.rgb.resize(size_t(video->width) * size_t(video->height) * 3);
  uint8_t* planes[1] = {frame.rgb.data()};
  const int strides[1] = {video->width * 3};
  sws_scale(video->scaler, video->frame->data, video->frame->linesize, 0, video->frame->height,
            planes, strides);
  std::unique_lock<std::mutex> hold(video->lock);
  video->frameTaken.wait(hold, [video] {
    return video->frames.size() < kQueuedFrames || video->stop.load();
  });
  video->frames.push_back(std::move(frame));
  video->endTime = std::max(video->endTime, time + video->frameTime);
}

void TakePictures(SysVideo* video, bool keep) {
  while (avcodec_receive_frame(video->picture, video->frame) == 0) {
    AVFrame* frame = video->frame;
    double time = video->nextTime;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
      time = Seconds(frame->best_effort_timestamp, video->pictureUnit);
    if (time < 0 || time > 24 * 3600.0) time = video->nextTime;
    video->nextTime = time + video->frameTime;
    if (frame->width > 0 && frame->height > 0 && frame->width <= kMaxSide &&
        frame->height <= kMaxSide) {
      video->scaler = sws_getCachedContext(
          video->scaler, frame->width, frame->height, AVPixelFormat(frame->format), video->width,
          video->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (video->scaler) PushFrame(video, time, keep);
    }
    av_frame_unref(frame);
    if (video->stop.load()) return;
  }
}

// Waits for a free sound part and queues it; nothing when stopped first.
void QueueSoundPart(SysVideo* video, const int16_t* samples, size_t frames) {
  while (video->freeParts.empty()) {
    ALint played = 0;
    alGetSourcei(video->source, AL_BUFFERS_PROCESSED, &played);
    for (; played > 0; played--) {
      ALuint part = 0;
      alSourceUnqueueBuffers(video->source, 1, &part);
      video->freeParts.push_back(part);
    }
    if (!video->freeParts.empty()) break;
    if (video->stop.load()) return;
    Sys_Sleep(5);
  }
  const ALuint part = video->freeParts.back();
  video->freeParts.pop_back();
  alBufferData(part, AL_FORMAT_STEREO16, samples, ALsizei(frames * 4), kSoundRate);
  alSourceQueueBuffers(video->source, 1, &part);
  ALint state = 0;
  alGetSourcei(video->source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(video->source);
}

void TakeSound(SysVideo* video, bool keep) {
  while (avcodec_receive_frame(video->sound, video->frame) == 0) {
    AVFrame* frame = video->frame;
    // A rate or channel count read from the file is checked before it sizes anything.
    if (!video->resampler && !video->resamplerFailed &&
        (frame->sample_rate < kLowestSoundRate || frame->sample_rate > kHighestSoundRate ||
         frame->ch_layout.nb_channels < 1 || frame->ch_layout.nb_channels > 8)) {
      video->resamplerFailed = true;
      Sys_Log(2, "The video's sound (%d Hz, %d channels) cannot be played: it plays silent",
              frame->sample_rate, frame->ch_layout.nb_channels);
    }
    if (!video->resampler && !video->resamplerFailed) {
      AVChannelLayout out;
      av_channel_layout_default(&out, 2);
      AVChannelLayout in;
      if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame->ch_layout.nb_channels);
      else
        av_channel_layout_copy(&in, &frame->ch_layout);
      if (swr_alloc_set_opts2(&video->resampler, &out, AV_SAMPLE_FMT_S16, kSoundRate, &in,
                              AVSampleFormat(frame->format), frame->sample_rate, 0,
                              nullptr) < 0 ||
          swr_init(video->resampler) < 0) {
        swr_free(&video->resampler);
        video->resamplerFailed = true;
        Sys_Log(2, "The video's sound cannot be converted: it plays silent");
      }
      video->soundRateIn = frame->sample_rate;
      video->soundChannelsIn = frame->ch_layout.nb_channels;
      video->soundFormatIn = frame->format;
      av_channel_layout_uninit(&in);
    }
    if (video->resampler && frame->nb_samples > 0 && frame->nb_samples < (1 << 20) &&
        frame->sample_rate == video->soundRateIn &&
        frame->ch_layout.nb_channels == video->soundChannelsIn &&
        frame->format == video->soundFormatIn) {
      const int room = swr_get_out_samples(video->resampler, frame->nb_samples);
      if (room > 0) {
        const size_t had = video->pendingSound.size();
        video->pendingSound.resize(had + size_t(room) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(video->pendingSound.data() + had)};
        const int made = swr_convert(video->resampler, out, room,
                                     const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        video->pendingSound.resize(had + size_t(std::max(made, 0)) * 2);
      }
    }
    av_frame_unref(frame);
    if (!keep || !video->source) {
      video->pendingSound.clear();
    } else {
      size_t used = 0;
      while (video->pendingSound.size() - used >= kSoundPartFrames * 2 && !video->stop.load()) {
        QueueSoundPart(video, video->pendingSound.data() + used, kSoundPartFrames);
        used += kSoundPartFrames * 2;
      }
      video->pendingSound.erase(video->pendingSound.begin(), video->pendingSound.begin() + long(used));
    }
    if (video->stop.load()) return;
  }
}

// Reads and decodes one packet; false at the end of the file. A file that breaks off midway
// ends there, as if it were complete, so whoever waits for the video's end is never left waiting.
bool DecodeStep(SysVideo* video, bool keep) {
  const int result = av_read_frame(video->format, video->packet);
  if (result < 0) {
    if (result != AVERROR_EOF) Sys_Log(2, "The video ends early: %s", AvErrorText(result).c_str());
    avcodec_send_packet(video->picture, nullptr);
    TakePictures(video, keep);
    if (video->sound) {
      avcodec_send_packet(video->sound, nullptr);
      TakeSound(video, keep);
    }
    return false;
  }
  if (video->packet->stream_index == video->pictureStream) {
    if (avcodec_send_packet(video->picture, video->packet) == 0) TakePictures(video, keep);
  } else if (video->packet->stream_index == video->soundStream) {
    if (avcodec_send_packet(video->sound, video->packet) == 0) TakeSound(video, keep);
  }
  av_packet_unref(video->packet);
  return true;
}

void FinishSound(SysVideo* video) {
  if (!video->source) return;
  if (!video->pendingSound.empty() && !video->stop.load()) {
    QueueSoundPart(video, video->pendingSound.data(), video->pendingSound.size() / 2);
    video->pendingSound.clear();
  }
  for (;;) {
    ALint state = 0;
    alGetSourcei(video->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING || video->stop.load()) return;
    Sys_Sleep(5);
  }
}

void Work(SysVideo* video) {
  Sys_SetCurrentThreadName("Video");
  while (!video->stop.load() && DecodeStep(video, true)) {
  }
  FinishSound(video);
  video->decodeEnded.store(true);
}

// --- The main thread's side --------------------------------------------------------------------

void MakeSoundSource(SysVideo* video) {
  if (!video->sound || !alcGetCurrentContext()) return;
  alGetError();
  alGenSources(1, &video->source);
  if (alGetError() != AL_NO_ERROR) {
    video->source = 0;
    return;
  }
  alGenBuffers(kSoundParts, video->parts);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &video->source);
    video->source = 0;
    Sys_Log(2, "The video plays without its sound: no sound buffers");
    return;
  }
  alSourcei(video->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(video->source, AL_POSITION, 0, 0, 0);
  alSourcef(video->source, AL_ROLLOFF_FACTOR, 0);
  video->freeParts.assign(video->parts, video->parts + kSoundParts);
}

void FreeSoundSource(SysVideo* video) {
  if (!video->source) return;
  alSourceStop(video->source);
  alSourcei(video->source, AL_BUFFER, 0);
  alDeleteSources(1, &video->source);
  alDeleteBuffers(kSoundParts, video->parts);
  video->source = 0;
}

void AddEvent(SysVideo* video, long code) {
  video->events.push_back(code);
  video->ended = true;
  if (platform::LiveWindow(video->notify))
    Sys_PostMessage(video->notify, video->notifyMessage, 0, 0);
}

void Present(SysVideo* video, const sVideoFrame& frame) {
  SysWindow* owner = platform::LiveWindow(video->owner);
  if (!owner || !owner->sdl || !video->visible || video->drawFailed) return;
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  if (!video->gl) {
    // The window's own pixel format (as every window is made): under GLX a context of another
    // format beside the game's draws into buffers the window never shows.
    video->gl = Sys_GLCreateContext(owner, 0, 0, 24, 8);
    if (!video->gl) {
      video->drawFailed = true;
      Sys_Log(1, "The video cannot be shown: no GL context for its window");
      return;
    }
  } else if (!Sys_GLMakeCurrent(owner, video->gl)) {
    return;
  }
  if (!video->textureMade) {
    glGenTextures(1, &video->texture);
    glBindTexture(GL_TEXTURE_2D, video->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, video->width, video->height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, frame.rgb.data());
    video->textureMade = true;
  } else {
    glBindTexture(GL_TEXTURE_2D, video->texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, video->width, video->height, GL_RGB,
                    GL_UNSIGNED_BYTE, frame.rgb.data());
  }
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(owner->sdl, &width, &height);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  // The frame's first row is its top.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
  SDL_GL_SwapWindow(owner->sdl);
  SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
}

double Clock(const SysVideo* video) {
  return double(Sys_QueryPerformanceCounter() - video->startCounter) / 1e9;
}

bool IsShowing(const SysVideo* video) { return video->running && !video->ended; }

}  // namespace

HVIDEO Sys_OpenVideo(const std::string& path) {
  QuietLibraries();
  auto* video = new SysVideo;
  AVDictionary* options = OpenOptions();
  const int result = avformat_open_input(&video->format, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    Sys_Log(1, "The video \"%s\" cannot be opened: %s", path.c_str(), AvErrorText(result).c_str());
    return Opened(video, false);
  }
  return Opened(video, OpenStreams(video, path.c_str()));
}

HVIDEO Sys_OpenVideoMemory(const void* data, size_t size) {
  QuietLibraries();
  auto* video = new SysVideo;
  video->memory.data = static_cast<const uint8_t*>(data);
  video->memory.size = data ? size : 0;
  constexpr int kBufferSize = 4096;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  video->io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, &video->memory, ReadMemory,
                                          nullptr, SeekMemory)
                     : nullptr;
  if (!video->io) av_free(buffer);
  video->format = avformat_alloc_context();
  if (!video->io || !video->format) return Opened(video, false);
  video->format->pb = video->io;
  video->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = OpenOptions();
  const int result = avformat_open_input(&video->format, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    Sys_Log(1, "The video in memory cannot be opened: %s", AvErrorText(result).c_str());
    return Opened(video, false);
  }
  return Opened(video, OpenStreams(video, "in memory"));
}

bool Sys_VideoPutOwner(HVIDEO video, HWND owner) {
  if (!video) return false;
  if (!owner) {
    video->owner = nullptr;
    return true;
  }
  SysWindow* window = platform::LiveWindow(owner);
  if (!window || !window->sdl) return false;
  if (video->gl && video->owner != window) {
    Sys_GLDeleteContext(video->gl);
    video->gl = nullptr;
    video->textureMade = false;
  }
  video->owner = window;
  return true;
}

bool Sys_VideoPutVisible(HVIDEO video, bool visible) {
  if (!video) return false;
  video->visible = visible;
  return true;
}

bool Sys_VideoPutWindowStyle(HVIDEO video, uint32_t style) {
  if (!video || !(style & WS_CHILD) || (style & WS_POPUP)) return false;
  video->style = style;
  return true;
}

bool Sys_VideoNotifyWindow(HVIDEO video, HWND window, UINT message) {
  if (!video || (window && !platform::LiveWindow(window))) return false;
  video->notify = window;
  video->notifyMessage = message;
  return true;
}

bool Sys_VideoRun(HVIDEO video) {
  if (!video || video->running) return false;
  MakeSoundSource(video);
  video->running = true;
  video->startCounter = Sys_QueryPerformanceCounter();
  video->worker = std::thread(Work, video);
  return true;
}

bool Sys_VideoGetEvent(HVIDEO video, long* code) {
  if (!video || video->events.empty()) return false;
  if (code) *code = video->events.front();
  video->events.pop_front();
  return true;
}

void Sys_CloseVideo(HVIDEO video) {
  if (!video) return;
  {
    std::lock_guard<std::mutex> hold(video->lock);
    video->stop.store(true);
  }
  video->frameTaken.notify_all();
  if (video->worker.joinable()) video->worker.join();
  FreeSoundSource(video);
  FreeDecoding(video);
  if (video->gl) Sys_GLDeleteContext(video->gl);  // its texture goes with it
  gVideos.erase(std::find(gVideos.begin(), gVideos.end(), video));
  delete video;
}

int Sys_VideoDecodeAll(HVIDEO video, int maxPackets) {
  if (!video || video->running) return 0;
  for (int packets = 0; packets < maxPackets && DecodeStep(video, false); packets++) {
  }
  return video->decodedFrames;
}

void Sys_VideoWait(uint32_t milliseconds) {
  double wait = milliseconds / 1000.0;
  for (SysVideo* video : gVideos) {
    if (!IsShowing(video)) continue;
    const double now = Clock(video);
    const bool decoded = video->decodeEnded.load();
    std::lock_guard<std::mutex> hold(video->lock);
    // An empty queue while the decoder runs: look again soon.
    const double due = !video->frames.empty() ? video->frames.front().time
                       : decoded             ? video->endTime
                                             : now + 0.005;
    wait = std::min(wait, std::max(due - now, 0.0));
  }
  Sys_Sleep(uint32_t(wait * 1000 + 0.5));
}

void platform::ServeVideos() {
  // A copy: a notify window's procedure runs later, but the list may change under a close.
  const std::vector<SysVideo*> videos = gVideos;
  for (SysVideo* video : videos) {
    if (!IsShowing(video)) continue;
    const double now = Clock(video);
    const bool decoded = video->decodeEnded.load();
    sVideoFrame due;
    bool have = false;
    bool drained = false;
    double end = 0;
    {
      std::lock_guard<std::mutex> hold(video->lock);
      while (!video->frames.empty() && video->frames.front().time <= now) {
        due = std::move(video->frames.front());
        video->frames.pop_front();
        have = true;
      }
      drained = video->frames.empty();
      end = video->endTime;
    }
    if (have) {
      video->frameTaken.notify_all();
      Present(video, due);
    }
    if (decoded && drained && now >= end) AddEvent(video, SYS_VIDEO_COMPLETE);
  }
}

bool platform::VideoTakesInput(SysWindow* window, eVideoInput input) {
  for (SysVideo* video : gVideos) {
    if (!IsShowing(video) || !video->visible || video->owner != window) continue;
    AddEvent(video, SYS_VIDEO_USER_ABORT);
    return input != kVideoClose;
  }
  return false;
}
