// Writing AVI files of Motion-JPEG pictures and PCM sound (FFmpeg), for the data tools: no window
// and no sound device are needed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "platform/Platform.h"

namespace {

// Holds what one Sys_WriteVideoFile call allocates, so any early return there releases it through
// the destructor. The two stream pointers are only borrowed: format owns the streams and frees
// them with itself.
struct sWriter {
  AVFormatContext* format = nullptr;
  AVCodecContext* picture = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* pictureStream = nullptr;
  AVStream* soundStream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // True once avio_open has succeeded, which tells the destructor that format->pb is a file to
  // close.
  bool opened = false;

  // The FFmpeg free functions accept null, so a half-filled writer can be destroyed too. The file
  // must be closed before the format context goes, because pb is reached through it and
  // avformat_free_context does not close it.
  ~sWriter() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&picture);
    avcodec_free_context(&sound);
    if (format && opened) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

// Adds a stream to format and returns an opened encoder for it, which the caller must free, or
// null on failure. A stream added before a failure stays with format. setUp is a plain function
// pointer, so its lambdas cannot capture and get their values through data.
AVCodecContext* OpenEncoder(AVCodecID id, AVFormatContext* format, AVStream** stream,
                            void (*setUp)(AVCodecContext*, void*), void* data) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  *stream = avformat_new_stream(format, nullptr);
  if (!context || !*stream) {
    avcodec_free_context(&context);
    return nullptr;
  }
  setUp(context, data);
  // Such a container stores the codec headers once, in its own header, and the encoder has to know
  // this before it is opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The parameters are copied after opening, since opening can still fill in fields of the context
  // that the stream must describe.
  if (avcodec_open2(context, codec, nullptr) < 0 ||
      avcodec_parameters_from_context((*stream)->codecpar, context) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  (*stream)->time_base = context->time_base;
  return context;
}

// Sends a frame (null: the end) and writes every packet the encoder gives back.
bool Encode(sWriter& writer, AVCodecContext* context, AVStream* stream, AVFrame* frame) {
  if (avcodec_send_frame(context, frame) < 0) return false;
  for (;;) {
    const int result = avcodec_receive_packet(context, writer.packet);
    // One frame may yield no packet, one or several. EAGAIN means the encoder wants another frame;
    // EOF means it is drained after the null frame. Both end the loop as success.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    // avformat_write_header may replace the time base proposed for the stream, so the times are
    // converted here. A pts of 50 in 1/25 s becomes 2000 if the stream counts in 1/1000 s.
    av_packet_rescale_ts(writer.packet, context->time_base, stream->time_base);
    writer.packet->stream_index = stream->index;
    // This call takes over the packet's data and leaves the packet blank, so the next turn can
    // reuse it.
    if (av_interleaved_write_frame(writer.format, writer.packet) < 0) return false;
  }
}

struct sPictureSetUp {
  int width, height, rate;
};

}  // namespace

// Alternates one picture with its share of the sound until frames pictures are written, then
// drains both encoders and writes the trailer. Every failure is logged with its reason and returns
// false.
bool Sys_WriteVideoFile(const std::string& path, int width, int height, int framesPerSecond,
                        int frames, void (*draw)(int frame, int width, int height, uint8_t* rgb),
                        int soundRate, const std::vector<int16_t>& sound) {
  auto fail = [&path](const char* why) {
    Sys_Log(1, "Cannot write the video %s: %s", path.c_str(), why);
    return false;
  };
  // Odd sizes are refused because 4:2:0 pictures keep one colour sample for each 2x2 block of
  // pixels.
  if (width <= 0 || height <= 0 || width % 2 || height % 2 || framesPerSecond <= 0 ||
      soundRate <= 0 || !draw)
    return fail("bad picture size, rate or drawing");
  // Errors are reported here; the libraries' notes (the full-range JPEG colours count as a
  // deprecated format to the scaler) are not for the build's output.
  av_log_set_level(AV_LOG_ERROR);
  sWriter writer;
  // The container is named outright, so the extension in path does not choose it.
  if (avformat_alloc_output_context2(&writer.format, nullptr, "avi", path.c_str()) < 0)
    return fail("no AVI writer");
  sPictureSetUp pictureSetUp{width, height, framesPerSecond};
  writer.picture = OpenEncoder(
      AV_CODEC_ID_MJPEG, writer.format, &writer.pictureStream,
      [](AVCodecContext* context, void* data) {
        const auto* setUp = static_cast<const sPictureSetUp*>(data);
        context->width = setUp->width;
        context->height = setUp->height;
        // One tick is one picture, so the frame index serves as pts: at 25 per second, picture 50
        // is shown at 2 s.
        context->time_base = AVRational{1, setUp->rate};
        context->framerate = AVRational{setUp->rate, 1};
        context->pix_fmt = AV_PIX_FMT_YUVJ420P;
        // Selects constant quality instead of a bit rate. global_quality is in lambda units, hence
        // the factor on the quantiser 3.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 3;
      },
      &pictureSetUp);
  int rate = soundRate;
  writer.sound = OpenEncoder(
      AV_CODEC_ID_PCM_S16LE, writer.format, &writer.soundStream,
      [](AVCodecContext* context, void* data) {
        context->sample_rate = *static_cast<int*>(data);
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&context->ch_layout, 1);
        // One tick is one sample, so a block's pts is the index of its first sample.
        context->time_base = AVRational{1, context->sample_rate};
      },
      &rate);
  if (!writer.picture || !writer.sound) return fail("no Motion-JPEG or PCM encoder");
  writer.frame = av_frame_alloc();
  writer.packet = av_packet_alloc();
  if (!writer.frame || !writer.packet) return fail("out of memory");
  if (avio_open(&writer.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
    return fail("cannot create the file");
  writer.opened = true;
  // The header describes both streams, so both encoders must exist by now, and no packet may be
  // written before it.
  if (avformat_write_header(writer.format, nullptr) < 0) return fail("cannot write its header");

  // Both sizes are equal, so only the pixel format changes.
  writer.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height,
                                 AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!writer.scaler) return fail("no colour conversion");
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  const size_t samplesPerFrame = size_t(soundRate / framesPerSecond);
  size_t soundAt = 0;
  for (int index = 0; index < frames; index++) {
    draw(index, width, height, rgb.data());
    // The same frame serves pictures and sound. Unreferencing clears its fields and lets go of the
    // old buffer, which the encoder may still hold, so a new one is allocated each time.
    av_frame_unref(writer.frame);
    writer.frame->format = AV_PIX_FMT_YUVJ420P;
    writer.frame->width = width;
    writer.frame->height = height;
    if (av_frame_get_buffer(writer.frame, 0) < 0) return fail("out of memory");
    const uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {width * 3};
    sws_scale(writer.scaler, planes, strides, 0, height, writer.frame->data,
              writer.frame->linesize);
    writer.frame->pts = index;
    if (!Encode(writer, writer.picture, writer.pictureStream, writer.frame))
      return fail("cannot encode a picture");

    // The sound that goes with this picture, so the two are interleaved.
    const size_t count = std::min(samplesPerFrame, sound.size() - std::min(soundAt, sound.size()));
    // The sound has run out and the remaining pictures go without. With 2000 samples and 882 per
    // picture, the counts are 882, 882, 236 and then 0.
    if (count == 0) continue;
    av_frame_unref(writer.frame);
    writer.frame->format = AV_SAMPLE_FMT_S16;
    writer.frame->sample_rate = soundRate;
    av_channel_layout_default(&writer.frame->ch_layout, 1);
    writer.frame->nb_samples = int(count);
    if (av_frame_get_buffer(writer.frame, 0) < 0) return fail("out of memory");
    std::copy(sound.begin() + long(soundAt), sound.begin() + long(soundAt + count),
              reinterpret_cast<int16_t*>(writer.frame->data[0]));
    writer.frame->pts = int64_t(soundAt);
    soundAt += count;
    if (!Encode(writer, writer.sound, writer.soundStream, writer.frame))
      return fail("cannot encode the sound");
  }
  // A null frame makes each encoder hand over what it still holds, which must reach the file
  // before the trailer.
  if (!Encode(writer, writer.picture, writer.pictureStream, nullptr) ||
      !Encode(writer, writer.sound, writer.soundStream, nullptr))
    return fail("cannot finish the encoding");
  if (av_write_trailer(writer.format) < 0) return fail("cannot write its index");
  return true;
}
