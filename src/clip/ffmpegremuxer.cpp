#include "clip/ffmpegremuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The streams of one recording the clip takes: its picture and its first sound track.
struct Source {
  Input input;
  int video = -1;
  int audio = -1;
};

bool OpenSource(const std::string& path, Source& s, std::string& error) {
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (rc < 0) {
    error = path + ": " + AvError(rc);
    return false;
  }
  s.input.reset(raw);
  // AVI stores no presentation times, only the order of decoding: without generated times
  // every picture of an AVI recording would be passed over as having no time.
  raw->flags |= AVFMT_FLAG_GENPTS;
  rc = avformat_find_stream_info(raw, nullptr);
  if (rc < 0) {
    error = path + ": " + AvError(rc);
    return false;
  }
  s.video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s.video < 0) {
    error = path + ": no picture in it";
    return false;
  }
  s.audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, s.video, nullptr, 0);
  if (s.audio < 0) s.audio = -1;
  return true;
}

// Two recordings can be joined by stream copy only when their streams are coded alike.
bool SameCoding(const AVCodecParameters* a, const AVCodecParameters* b) {
  if (a->codec_id != b->codec_id) return false;
  if (a->codec_type == AVMEDIA_TYPE_VIDEO) return a->width == b->width && a->height == b->height;
  return a->sample_rate == b->sample_rate;
}

constexpr AVRational kMs = {1, 1000};

}  // namespace

CFfmpegRemuxer::CFfmpegRemuxer() {
  // The libraries' own log lines ("Starting second pass ...") are not for the user; what goes
  // wrong comes back in the result. The level is process-wide, and nothing else here logs.
  av_log_set_level(AV_LOG_FATAL);
}

RemuxResult CFfmpegRemuxer::Remux(const std::vector<RemuxPiece>& pieces, const std::string& target,
                                  const RemuxProgress& progress) {
  RemuxResult result;
  auto fail = [&](const std::string& why) {
    result.ok = false;
    result.error = why;
    ::unlink(target.c_str());
    return result;
  };
  if (pieces.empty()) return fail("nothing to cut");

  Source first;
  std::string error;
  if (!OpenSource(pieces[0].strPath, first, error)) return fail(error);

  AVFormatContext* rawOut = nullptr;
  int rc = avformat_alloc_output_context2(&rawOut, nullptr, "mp4", target.c_str());
  if (rc < 0 || !rawOut) return fail("cannot make an MP4 file: " + AvError(rc));
  Output out(rawOut);

  const AVCodecParameters* videoPar = first.input->streams[first.video]->codecpar;
  if (avformat_query_codec(out->oformat, videoPar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
    return fail(std::string("the picture's coding (") + avcodec_get_name(videoPar->codec_id) +
                ") cannot go into an MP4 file");
  bool withAudio = first.audio >= 0;
  if (withAudio) {
    const AVCodecParameters* audioPar = first.input->streams[first.audio]->codecpar;
    if (avformat_query_codec(out->oformat, audioPar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
      withAudio = false;
      result.strNote = std::string("the sound is left out: its coding (") +
                       avcodec_get_name(audioPar->codec_id) + ") cannot go into an MP4 file";
    }
  }
  // Output stream 0 is the picture, 1 the sound.
  AVStream* outStreams[2] = {nullptr, nullptr};
  const int inStreams[2] = {first.video, withAudio ? first.audio : -1};
  for (int k = 0; k < 2; ++k) {
    if (inStreams[k] < 0) continue;
    const AVStream* in = first.input->streams[inStreams[k]];
    outStreams[k] = avformat_new_stream(out.get(), nullptr);
    if (!outStreams[k]) return fail("out of memory");
    if ((rc = avcodec_parameters_copy(outStreams[k]->codecpar, in->codecpar)) < 0)
      return fail(AvError(rc));
    outStreams[k]->codecpar->codec_tag = 0;  // the MP4 muxer picks its own tag
    outStreams[k]->time_base = in->time_base;
    if (k == 0) {
      outStreams[k]->avg_frame_rate = in->avg_frame_rate;
      outStreams[k]->sample_aspect_ratio = in->sample_aspect_ratio;
      av_dict_copy(&outStreams[k]->metadata, in->metadata, 0);  // rotation and the like
    }
  }
  if ((rc = avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE)) < 0)
    return fail(target + ": " + AvError(rc));
  // The index at the front, so the clip starts playing at once when it is sent somewhere.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(out.get(), &options);
  av_dict_free(&options);
  if (rc < 0) return fail("cannot write the MP4 header: " + AvError(rc));

  int64_t total = 0;
  for (const RemuxPiece& p : pieces) total += std::max<int64_t>(0, p.llToMs - p.llFromMs);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet) return fail("out of memory");

  int64_t offsetMs = 0;  // where the current piece begins in the clip
  int64_t lastDts[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};  // in the output time bases
  int64_t clipEndMs = 0;
  int64_t doneMs = 0;  // asked time covered so far, for the progress
  int sincePoll = 0;
  double shareShown = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    Source next;
    Source& src = k == 0 ? first : next;
    if (k > 0 && !OpenSource(pieces[k].strPath, next, error)) return fail(error);
    AVFormatContext* in = src.input.get();
    const int mapIn[2] = {src.video, withAudio ? src.audio : -1};
    if (k > 0) {
      bool joinable = true;
      for (int s = 0; s < 2; ++s) {
        if (outStreams[s] &&
            (mapIn[s] < 0 || !SameCoding(outStreams[s]->codecpar, in->streams[mapIn[s]]->codecpar)))
          joinable = false;
      }
      // Stream copy cannot join differently coded streams (a camera setting changed between
      // two recordings): the clip ends where that recording begins.
      if (!joinable) {
        std::string name = pieces[k].strPath.substr(pieces[k].strPath.rfind('/') + 1);
        if (!result.strNote.empty()) result.strNote += "; ";
        result.strNote +=
            "the clip ends where " + name + " begins: its picture or sound is coded differently";
        break;
      }
    }
    const AVStream* vin = in->streams[src.video];
    // Back to the key frame at or before the start; a piece after the first starts at the
    // beginning of its recording anyway.
    if (pieces[k].llFromMs > 0) {
      const int64_t at = av_rescale_q(pieces[k].llFromMs, kMs, vin->time_base) +
                         (vin->start_time != AV_NOPTS_VALUE ? vin->start_time : 0);
      if ((rc = av_seek_frame(in, src.video, at, AVSEEK_FLAG_BACKWARD)) < 0)
        return fail(pieces[k].strPath + ": cannot seek: " + AvError(rc));
    }
    const int64_t streamStart = vin->start_time != AV_NOPTS_VALUE ? vin->start_time : 0;
    int64_t pieceStart = AV_NOPTS_VALUE;  // the key frame the piece starts with, video time base
    int64_t pieceStartUs = 0;
    int64_t pieceEndMs = 0;  // end of the last picture written, piece time
    const int64_t toMs = pieces[k].llToMs;
    bool videoDone = false, audioDone = mapIn[1] < 0;
    while (!(videoDone && audioDone)) {
      rc = av_read_frame(in, packet.get());
      if (rc == AVERROR_EOF) break;
      if (rc < 0) return fail(pieces[k].strPath + ": " + AvError(rc));
      std::unique_ptr<AVPacket, decltype(&av_packet_unref)> unref(packet.get(), av_packet_unref);
      const int s = packet->stream_index == mapIn[0]   ? 0
                    : packet->stream_index == mapIn[1] ? 1
                                                       : -1;
      if (s < 0 || packet->pts == AV_NOPTS_VALUE) continue;
      const AVRational tb = in->streams[packet->stream_index]->time_base;
      const int64_t startInTb = av_rescale_q(streamStart, vin->time_base, tb);
      const int64_t ptsMs = av_rescale_q(packet->pts - startInTb, tb, kMs);
      if (s == 0) {
        if (pieceStart == AV_NOPTS_VALUE) {
          if (!(packet->flags & AV_PKT_FLAG_KEY)) continue;  // nothing decodes before a key frame
          pieceStart = packet->pts - startInTb;
          pieceStartUs = av_rescale_q(pieceStart, tb, AV_TIME_BASE_Q);
          if (k == 0) result.llStartMs = pieceStartUs / 1000;
        }
        const int64_t dtsMs = av_rescale_q(
            (packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts) - startInTb, tb, kMs);
        if (dtsMs >= toMs) {
          videoDone = true;
          continue;
        }
      } else {
        if (pieceStart == AV_NOPTS_VALUE) continue;  // sound waits for the first picture
        if (av_rescale_q(packet->pts - startInTb, tb, AV_TIME_BASE_Q) < pieceStartUs) continue;
        if (ptsMs >= toMs) {
          audioDone = true;
          continue;
        }
      }
      // Shift: the piece's key frame lands where the previous piece ended.
      const AVRational otb = outStreams[s]->time_base;
      const int64_t shift = av_rescale_q(offsetMs, kMs, tb) -
                            av_rescale_q(pieceStart, vin->time_base, tb) - startInTb;
      packet->pts += shift;
      packet->dts = packet->dts != AV_NOPTS_VALUE ? packet->dts + shift : packet->pts;
      av_packet_rescale_ts(packet.get(), tb, otb);
      if (lastDts[s] != AV_NOPTS_VALUE && packet->dts <= lastDts[s]) {
        packet->dts = lastDts[s] + 1;
        packet->pts = std::max(packet->pts, packet->dts);
      }
      lastDts[s] = packet->dts;
      const int64_t endMs =
          av_rescale_q(packet->pts + std::max<int64_t>(packet->duration, 0), otb, kMs);
      if (s == 0) {
        pieceEndMs = std::max(pieceEndMs, endMs - offsetMs);
        clipEndMs = std::max(clipEndMs, endMs);
      }
      packet->stream_index = outStreams[s]->index;
      packet->pos = -1;
      unref.release();
      rc = av_interleaved_write_frame(out.get(), packet.get());  // takes the packet's data
      if (rc < 0) return fail("writing the clip failed: " + AvError(rc));
      if (progress && ++sincePoll >= 32) {
        sincePoll = 0;
        const double share =
            total > 0 ? std::clamp(double(doneMs + ptsMs - pieces[k].llFromMs) / total, 0.0, 1.0)
                      : 0;
        shareShown = std::max(shareShown, share);  // sound and picture interleave loosely
        if (!progress(shareShown)) return fail("cancelled");
      }
    }
    if (pieceStart == AV_NOPTS_VALUE)
      return fail(pieces[k].strPath + ": no picture in the asked span");
    offsetMs += pieceEndMs;
    result.nPieces = static_cast<int>(k) + 1;
    doneMs += pieces[k].llToMs - pieces[k].llFromMs;
  }
  if ((rc = av_write_trailer(out.get())) < 0)
    return fail("finishing the clip failed: " + AvError(rc));
  if ((rc = avio_closep(&out->pb)) < 0) return fail("writing the clip failed: " + AvError(rc));
  if (progress) progress(1.0);
  result.ok = true;
  result.llDurationMs = clipEndMs;
  result.bAudio = withAudio;
  return result;
}

bool CFfmpegRemuxer::CanJoin(const std::string& before, const std::string& after) {
  Source a, b;
  std::string error;
  if (!OpenSource(before, a, error) || !OpenSource(after, b, error)) return false;
  if (!SameCoding(a.input->streams[a.video]->codecpar, b.input->streams[b.video]->codecpar))
    return false;
  if (a.audio < 0) return true;  // the clip has no sound to carry on
  return b.audio >= 0 &&
         SameCoding(a.input->streams[a.audio]->codecpar, b.input->streams[b.audio]->codecpar);
}
