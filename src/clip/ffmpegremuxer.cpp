// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/ffmpegremuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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

struct BsfFree {
  void operator()(AVBSFContext* c) const { av_bsf_free(&c); }
};
using Bsf = std::unique_ptr<AVBSFContext, BsfFree>;

// The streams of one recording the clip takes: its picture and its first sound track.
struct Source {
  Input input;
  int video = -1;
  int audio = -1;
  std::string error;  // why it cannot be read
  // The picture's parameter sets (H.264 and HEVC), one coded unit each, from the header or,
  // when the header has none (AVI keeps them in the stream), from the first key frame.
  std::vector<std::string> parameterSets;
  bool lengthPrefixed = false;  // MP4-style units (avcC/hvcC); AVI's are start-code delimited
  Bsf toAnnexB;                 // set while writing when the clip's units are start-code ones
};

bool IsNalCoded(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }

bool IsParameterSet(AVCodecID codec, uint8_t header) {
  if (codec == AV_CODEC_ID_H264) return (header & 0x1f) == 7 || (header & 0x1f) == 8;
  const int type = (header >> 1) & 0x3f;  // HEVC: video, sequence and picture parameter sets
  return type >= 32 && type <= 34;
}

// The parameter sets among start-code delimited units.
std::vector<std::string> AnnexBParameterSets(AVCodecID codec, const uint8_t* d, int n) {
  std::vector<std::string> sets;
  std::vector<std::pair<int, int>> units;  // begin, end
  int begin = -1;
  for (int i = 0; i + 2 < n; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
      if (begin >= 0) {
        int end = i;
        while (end > begin && d[end - 1] == 0) --end;  // the zero before a 4-byte start code
        units.emplace_back(begin, end);
      }
      begin = i + 3;
      i += 2;
    }
  }
  if (begin >= 0) units.emplace_back(begin, n);
  for (auto [b, e] : units)
    if (e > b && IsParameterSet(codec, d[b]))
      sets.emplace_back(reinterpret_cast<const char*>(d + b), e - b);
  return sets;
}

// The parameter sets of an avcC or hvcC record.
std::vector<std::string> RecordParameterSets(AVCodecID codec, const uint8_t* d, int n) {
  std::vector<std::string> sets;
  auto take = [&](int& at) {
    if (at + 2 > n) return false;
    const int size = (d[at] << 8) | d[at + 1];
    at += 2;
    if (at + size > n) return false;
    if (size > 0 && IsParameterSet(codec, d[at]))
      sets.emplace_back(reinterpret_cast<const char*>(d + at), size);
    at += size;
    return true;
  };
  if (codec == AV_CODEC_ID_H264) {
    if (n < 7) return sets;
    int at = 6;
    for (int k = d[5] & 0x1f; k > 0; --k)
      if (!take(at)) return sets;
    if (at >= n) return sets;
    for (int k = d[at++]; k > 0; --k)
      if (!take(at)) return sets;
  } else {
    if (n < 23) return sets;
    int at = 23;
    for (int arrays = d[22]; arrays > 0 && at + 3 <= n; --arrays) {
      at += 1;
      int count = (d[at] << 8) | d[at + 1];
      at += 2;
      for (; count > 0; --count)
        if (!take(at)) return sets;
    }
  }
  return sets;
}

// Fills in the picture's parameter sets; a header without them is read on to the first key
// frame in a second opening of the file, so the source's own position stays at the start.
void ReadParameterSets(const std::string& path, Source& s) {
  const AVCodecParameters* p = s.input->streams[s.video]->codecpar;
  if (!IsNalCoded(p->codec_id)) return;
  if (p->extradata_size > 0) {
    s.lengthPrefixed = p->extradata[0] == 1;
    s.parameterSets = s.lengthPrefixed
                          ? RecordParameterSets(p->codec_id, p->extradata, p->extradata_size)
                          : AnnexBParameterSets(p->codec_id, p->extradata, p->extradata_size);
    return;
  }
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return;
  Input probe(raw);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  for (int read = 0; packet && read < 256 && av_read_frame(raw, packet.get()) >= 0; ++read) {
    const bool key = packet->stream_index == s.video && (packet->flags & AV_PKT_FLAG_KEY);
    if (key) s.parameterSets = AnnexBParameterSets(p->codec_id, packet->data, packet->size);
    av_packet_unref(packet.get());
    if (key) break;
  }
}

// Reads the recording's header: the container's own description of its streams is what a
// stream copy needs, so nothing is decoded to probe them.
bool OpenSource(const std::string& path, Source& s) {
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (rc < 0) {
    s.error = NameOf(path) + ": " + AvError(rc);
    return false;
  }
  s.input.reset(raw);
  // AVI stores no presentation times, only the order of decoding: without generated times
  // every picture of an AVI recording would be passed over as having no time.
  raw->flags |= AVFMT_FLAG_GENPTS;
  s.video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s.video < 0) {
    s.error = NameOf(path) + ": no picture in it";
    return false;
  }
  s.audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, s.video, nullptr, 0);
  if (s.audio < 0) s.audio = -1;
  ReadParameterSets(path, s);
  return true;
}

// Profile and level as the coded stream's parameter sets give them (the header holds them;
// FFmpeg fills them in only once it decodes). Unknown stays FF_PROFILE_UNKNOWN / -1.
struct ProfileLevel {
  int profile = FF_PROFILE_UNKNOWN;
  int level = -1;
};

ProfileLevel ParameterSetProfile(const AVCodecParameters* p,
                                 const std::vector<std::string>& sets = {}) {
  ProfileLevel r;
  const uint8_t* d = p->extradata;
  int n = p->extradata_size;
  std::string annexB;  // a header without the sets: those of the first key frame
  if (n == 0 && !sets.empty()) {
    for (const std::string& unit : sets) annexB += std::string("\0\0\1", 3) + unit;
    d = reinterpret_cast<const uint8_t*>(annexB.data());
    n = static_cast<int>(annexB.size());
  }
  if (p->codec_id == AV_CODEC_ID_H264) {
    const uint8_t* sps = nullptr;
    if (n >= 4 && d[0] == 1) {
      sps = d;  // avcC: version, profile, constraint flags, level
    } else {
      for (int i = 0; i + 4 < n; ++i)  // Annex B: the sequence parameter set's NAL unit
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (d[i + 3] & 0x1f) == 7 && i + 6 < n) {
          sps = d + i + 3;
          break;
        }
    }
    if (!sps) return r;
    r.profile = sps[1];
    if (sps[1] == FF_PROFILE_H264_BASELINE && (sps[2] & 0x40))
      r.profile |= FF_PROFILE_H264_CONSTRAINED;
    if ((sps[1] == 110 || sps[1] == 122 || sps[1] == 244) && (sps[2] & 0x10))
      r.profile |= FF_PROFILE_H264_INTRA;
    r.level = sps[3];
  } else if (p->codec_id == AV_CODEC_ID_HEVC && n >= 13 && d[0] == 1) {
    r.profile = d[1] & 0x1f;  // hvcC: general profile idc, level idc
    r.level = d[12];
  } else {
    r.profile = p->profile;
    r.level = p->level;
  }
  return r;
}

std::string ProfileName(AVCodecID codec, int profile) {
  const char* name = avcodec_profile_name(codec, profile);
  return name ? name : std::to_string(profile);
}

std::string LevelText(AVCodecID codec, int level) {
  char text[16];
  if (codec == AV_CODEC_ID_H264)
    std::snprintf(text, sizeof text, "%d.%d", level / 10, level % 10);
  else if (codec == AV_CODEC_ID_HEVC)
    std::snprintf(text, sizeof text, "%g", level / 30.0);
  else
    std::snprintf(text, sizeof text, "%d", level);
  return text;
}

double FrameRate(const AVStream* s) {
  const AVRational r = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
  return r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
}

std::string Rate(double fps) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", fps);
  return text;
}

std::string LayoutText(const AVChannelLayout& l) {
  char text[64] = {};
  if (av_channel_layout_describe(&l, text, sizeof text) < 0) return std::to_string(l.nb_channels);
  return text;
}

const std::vector<std::string>& NoSets() {
  static const std::vector<std::string> none;
  return none;
}

// Why stream b cannot follow stream a in one stream copy: every parameter the decoder of the
// joined stream takes from the first recording's header must be the same in the second's.
// Empty when they can be joined.
std::string CodingDifference(const Source& sa, const Source& sb, bool video) {
  const AVStream* as = sa.input->streams[video ? sa.video : sa.audio];
  const AVStream* bs = sb.input->streams[video ? sb.video : sb.audio];
  const AVCodecParameters* a = as->codecpar;
  const AVCodecParameters* b = bs->codecpar;
  const std::string what = video ? "its picture" : "its sound";
  if (a->codec_id != b->codec_id)
    return what + " is coded as " + avcodec_get_name(b->codec_id) + ", not " +
           avcodec_get_name(a->codec_id);
  if (video && (a->width != b->width || a->height != b->height))
    return what + " is " + std::to_string(b->width) + "x" + std::to_string(b->height) + ", not " +
           std::to_string(a->width) + "x" + std::to_string(a->height);
  const ProfileLevel pa = ParameterSetProfile(a, video ? sa.parameterSets : NoSets()),
                     pb = ParameterSetProfile(b, video ? sb.parameterSets : NoSets());
  if (pa.profile != pb.profile)
    return what + " is in the " + ProfileName(b->codec_id, pb.profile) + " profile, not " +
           ProfileName(a->codec_id, pa.profile);
  if (pa.level != pb.level)
    return what + " is at level " + LevelText(b->codec_id, pb.level) + ", not " +
           LevelText(a->codec_id, pa.level);
  if (video) {
    if (a->format >= 0 && b->format >= 0 && a->format != b->format) {
      const char* na = av_get_pix_fmt_name(static_cast<AVPixelFormat>(a->format));
      const char* nb = av_get_pix_fmt_name(static_cast<AVPixelFormat>(b->format));
      return what + " has the pixel format " + (nb ? nb : "?") + ", not " + (na ? na : "?");
    }
    const double fa = FrameRate(as), fb = FrameRate(bs);
    if (fa > 0 && fb > 0 && std::fabs(fa - fb) > 0.01 * fa)
      return what + " has " + Rate(fb) + " frames a second, not " + Rate(fa);
  } else {
    if (a->sample_rate != b->sample_rate)
      return what + " has " + std::to_string(b->sample_rate) + " samples a second, not " +
             std::to_string(a->sample_rate);
    if (av_channel_layout_compare(&a->ch_layout, &b->ch_layout) != 0)
      return what + " has the channels " + LayoutText(b->ch_layout) + ", not " +
             LayoutText(a->ch_layout);
    if (a->format >= 0 && b->format >= 0 && a->format != b->format) {
      const char* na = av_get_sample_fmt_name(static_cast<AVSampleFormat>(a->format));
      const char* nb = av_get_sample_fmt_name(static_cast<AVSampleFormat>(b->format));
      return what + " has the sample format " + (nb ? nb : "?") + ", not " + (na ? na : "?");
    }
  }
  // The parameter sets (sequence and picture, or the sound's decoder configuration) the
  // joined stream is declared with are the first recording's: the second's must be the same.
  // Pictures packed differently (an AVI's start codes, an MP4's lengths) are compared by their
  // sets; the clip then carries start codes, which the MP4 writer turns into lengths.
  if (video && IsNalCoded(a->codec_id) && sa.lengthPrefixed != sb.lengthPrefixed) {
    if (sa.parameterSets.empty() || sa.parameterSets != sb.parameterSets)
      return what + "'s coding settings differ";
    return {};
  }
  if (a->extradata_size != b->extradata_size ||
      (a->extradata_size > 0 && std::memcmp(a->extradata, b->extradata, a->extradata_size) != 0))
    return what + "'s coding settings differ";
  return {};
}

// Why recording b cannot follow recording a (their picture, and the sound the clip carries);
// empty when it can.
std::string JoinProblem(const Source& a, const Source& b, bool withAudio) {
  if (!b.input) return b.error;
  std::string why = CodingDifference(a, b, true);
  if (why.empty() && withAudio && a.audio >= 0) {
    if (b.audio < 0) return "it has no sound";
    why = CodingDifference(a, b, false);
  }
  return why;
}

constexpr AVRational kMs = {1, 1000};

int64_t StreamStart(const AVStream* s) {
  return s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
}

// Samples of stream s (index) in [fromMs, toMs] of the recording's time, as its index counts
// them; without an index, as many as its rate can give there.
int64_t SamplesIn(AVStream* s, int64_t fromMs, int64_t toMs) {
  const int entries = avformat_index_get_entries_count(s);
  const int64_t from = av_rescale_q(fromMs, kMs, s->time_base) + StreamStart(s);
  const int64_t to = av_rescale_q(toMs, kMs, s->time_base) + StreamStart(s);
  if (entries > 0) {
    int first = av_index_search_timestamp(s, from, AVSEEK_FLAG_BACKWARD);
    if (first < 0) first = 0;
    int64_t n = 0;
    for (int i = first; i < entries; ++i) {
      const AVIndexEntry* e = avformat_index_get_entry(s, i);
      if (e && e->timestamp > to) break;
      ++n;
    }
    return n;
  }
  const double seconds = (toMs - fromMs) / 1000.0 + 10;  // and a key-frame interval before
  if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
    return static_cast<int64_t>(seconds * std::max(FrameRate(s), 120.0));
  return static_cast<int64_t>(seconds * std::max(s->codecpar->sample_rate, 48000) / 256);
}

// The room the MP4's index takes at most for this many samples: per sample a size, a time
// to sample, a composition offset, a chunk offset (64 bits) and its chunk's run, a sync mark
// and its dependency flags, and a sample group, all rounded up; and the fixed boxes.
int64_t IndexRoom(int64_t samples, int64_t headerBytes) {
  return samples * 64 + headerBytes + 16 * 1024;
}

struct Run {
  size_t first = 0, last = 0;
};

}  // namespace

CFfmpegRemuxer::CFfmpegRemuxer() {
  // The libraries' own log lines ("Starting second pass ...") are not for the user; what goes
  // wrong comes back in the result. The level is process-wide, and nothing else here logs.
  av_log_set_level(AV_LOG_FATAL);
}

namespace {

// Writes the run of pieces (already opened) into target; reserve is the index's room at the
// front, or 0 to move the index there when the media is written (a second pass).
RemuxResult WriteRun(std::vector<Source>& sources, const std::vector<RemuxPiece>& pieces,
                     const Run& run, bool withAudio, const std::string& target, int64_t reserve,
                     const RemuxProgress& progress) {
  RemuxResult result;
  auto fail = [&](const std::string& why) {
    result.ok = false;
    result.error = why;
    return result;
  };
  Source& first = sources[run.first];
  AVFormatContext* rawOut = nullptr;
  int rc = avformat_alloc_output_context2(&rawOut, nullptr, "mp4", target.c_str());
  if (rc < 0 || !rawOut) return fail("cannot make an MP4 file: " + AvError(rc));
  Output out(rawOut);

  // Pictures of both packings in the run: the MP4 ones are turned into start codes.
  bool lengths = false, startCodes = false;
  for (size_t k = run.first; k <= run.last; ++k) {
    const Source& src = sources[k];
    if (!IsNalCoded(src.input->streams[src.video]->codecpar->codec_id)) continue;
    (src.lengthPrefixed ? lengths : startCodes) = true;
  }
  for (size_t k = run.first; k <= run.last; ++k) {
    Source& src = sources[k];
    src.toAnnexB.reset();
    if (!(lengths && startCodes) || !src.lengthPrefixed) continue;
    const AVStream* in = src.input->streams[src.video];
    const AVBitStreamFilter* filter = av_bsf_get_by_name(
        in->codecpar->codec_id == AV_CODEC_ID_H264 ? "h264_mp4toannexb" : "hevc_mp4toannexb");
    AVBSFContext* raw = nullptr;
    if (!filter || (rc = av_bsf_alloc(filter, &raw)) < 0)
      return fail("cannot join " + NameOf(pieces[k].strPath) + ": " + AvError(rc));
    src.toAnnexB.reset(raw);
    if ((rc = avcodec_parameters_copy(raw->par_in, in->codecpar)) < 0) return fail(AvError(rc));
    raw->time_base_in = in->time_base;
    if ((rc = av_bsf_init(raw)) < 0)
      return fail("cannot join " + NameOf(pieces[k].strPath) + ": " + AvError(rc));
  }

  // Output stream 0 is the picture, 1 the sound.
  AVStream* outStreams[2] = {nullptr, nullptr};
  const int inStreams[2] = {first.video, withAudio ? first.audio : -1};
  for (int k = 0; k < 2; ++k) {
    if (inStreams[k] < 0) continue;
    const AVStream* in = first.input->streams[inStreams[k]];
    outStreams[k] = avformat_new_stream(out.get(), nullptr);
    if (!outStreams[k]) return fail("out of memory");
    const AVCodecParameters* par =
        k == 0 && first.toAnnexB ? first.toAnnexB->par_out : in->codecpar;
    if ((rc = avcodec_parameters_copy(outStreams[k]->codecpar, par)) < 0) return fail(AvError(rc));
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
  // The index at the front, so the clip starts playing at once when it is sent somewhere:
  // written once into the room left for it, or else moved there in a second pass.
  AVDictionary* options = nullptr;
  if (reserve > 0)
    av_dict_set_int(&options, "moov_size", reserve, 0);
  else
    av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(out.get(), &options);
  av_dict_free(&options);
  if (rc < 0) return fail("cannot write the MP4 header: " + AvError(rc));

  int64_t total = 0;
  for (size_t k = run.first; k <= run.last; ++k)
    total += std::max<int64_t>(0, pieces[k].llToMs - pieces[k].llFromMs);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet) return fail("out of memory");

  int64_t offsetMs = 0;  // where the current piece begins in the clip
  int64_t lastDts[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};  // in the output time bases
  int64_t clipEndMs = 0;
  int64_t doneMs = 0;  // asked time covered so far, for the progress
  int sincePoll = 0;
  double shareShown = 0;
  for (size_t k = run.first; k <= run.last; ++k) {
    Source& src = sources[k];
    AVFormatContext* in = src.input.get();
    const int mapIn[2] = {src.video, withAudio ? src.audio : -1};
    AVStream* vin = in->streams[src.video];
    const int64_t streamStart = StreamStart(vin);
    // Back to the key frame at or before the start (a piece after the first starts at the
    // beginning of its recording).
    const int64_t at = av_rescale_q(pieces[k].llFromMs, kMs, vin->time_base) + streamStart;
    if ((rc = av_seek_frame(in, src.video, at, AVSEEK_FLAG_BACKWARD)) < 0 && pieces[k].llFromMs > 0)
      return fail(NameOf(pieces[k].strPath) + ": cannot seek: " + AvError(rc));
    int64_t pieceStart = AV_NOPTS_VALUE;  // the key frame the piece starts with, video time base
    int64_t pieceStartUs = 0;
    int64_t pieceEndMs = 0;  // end of the last picture written, piece time
    const int64_t toMs = pieces[k].llToMs;
    bool videoDone = false, audioDone = mapIn[1] < 0;
    while (!(videoDone && audioDone)) {
      rc = av_read_frame(in, packet.get());
      if (rc == AVERROR_EOF) break;
      if (rc < 0) return fail(NameOf(pieces[k].strPath) + ": " + AvError(rc));
      std::unique_ptr<AVPacket, decltype(&av_packet_unref)> unref(packet.get(), av_packet_unref);
      const int s = packet->stream_index == mapIn[0]   ? 0
                    : packet->stream_index == mapIn[1] ? 1
                                                       : -1;
      if (s == 0 && src.toAnnexB) {
        // One picture in, the same picture with start codes (and its sets before a key
        // frame) out; the times and flags stay.
        if ((rc = av_bsf_send_packet(src.toAnnexB.get(), packet.get())) < 0 ||
            (rc = av_bsf_receive_packet(src.toAnnexB.get(), packet.get())) < 0)
          return fail(NameOf(pieces[k].strPath) + ": " + AvError(rc));
      }
      if (s < 0 || packet->pts == AV_NOPTS_VALUE) continue;
      const AVRational tb = in->streams[packet->stream_index]->time_base;
      const int64_t startInTb = av_rescale_q(streamStart, vin->time_base, tb);
      const int64_t ptsMs = av_rescale_q(packet->pts - startInTb, tb, kMs);
      if (s == 0) {
        if (pieceStart == AV_NOPTS_VALUE) {
          if (!(packet->flags & AV_PKT_FLAG_KEY)) continue;  // nothing decodes before a key frame
          pieceStart = packet->pts - startInTb;
          pieceStartUs = av_rescale_q(pieceStart, tb, AV_TIME_BASE_Q);
          if (k == run.first) result.llStartMs = pieceStartUs / 1000;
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
      return fail(NameOf(pieces[k].strPath) + ": no picture in the asked span");
    const int64_t ownFrom = pieceStartUs / 1000;
    result.written.push_back({ownFrom, ownFrom + pieceEndMs, offsetMs});
    offsetMs += pieceEndMs;
    doneMs += pieces[k].llToMs - pieces[k].llFromMs;
  }
  if ((rc = av_write_trailer(out.get())) < 0)
    return fail("finishing the clip failed: " + AvError(rc));
  if ((rc = avio_closep(&out->pb)) < 0) return fail("writing the clip failed: " + AvError(rc));
  result.ok = true;
  result.llDurationMs = clipEndMs;
  return result;
}

}  // namespace

struct CFfmpegRemuxer::Opened {
  std::vector<RemuxPiece> pieces;
  std::vector<Source> sources;
  Run run;
  bool withAudio = false;
};

CFfmpegRemuxer::~CFfmpegRemuxer() = default;

RemuxRun CFfmpegRemuxer::Open(const std::vector<RemuxPiece>& pieces, size_t focus) {
  m_opened.reset();
  RemuxRun result;
  if (pieces.empty()) {
    result.error = "nothing to cut";
    return result;
  }
  focus = std::min(focus, pieces.size() - 1);
  auto o = std::make_unique<Opened>();
  o->pieces = pieces;
  // Every source once; a neighbour that cannot be read ends the run where it stands.
  o->sources.resize(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k)
    if (!OpenSource(pieces[k].strPath, o->sources[k])) o->sources[k].input.reset();
  const Source& held = o->sources[focus];
  if (!held.input) {
    result.error = held.error;
    return result;
  }
  const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
  const AVCodecParameters* videoPar = held.input->streams[held.video]->codecpar;
  if (!mp4 || avformat_query_codec(mp4, videoPar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
    result.error = std::string("the picture's coding (") + avcodec_get_name(videoPar->codec_id) +
                   ") cannot go into an MP4 file";
    return result;
  }
  o->withAudio = held.audio >= 0;
  if (o->withAudio) {
    const AVCodecParameters* audioPar = held.input->streams[held.audio]->codecpar;
    if (avformat_query_codec(mp4, audioPar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
      o->withAudio = false;
      result.strNote = std::string("the sound is left out: its coding (") +
                       avcodec_get_name(audioPar->codec_id) + ") cannot go into an MP4 file";
    }
  }
  // The run of recordings whose pictures join the one holding the asked moment: the span
  // asked for matters more than the sound, which is left out when it does not join (said).
  Run& run = o->run;
  run = {focus, focus};
  while (run.first > 0) {
    const std::string why = JoinProblem(o->sources[run.first], o->sources[run.first - 1], false);
    if (!why.empty()) {
      result.strNotJoinedBefore = why;
      break;
    }
    --run.first;
  }
  while (run.last + 1 < pieces.size()) {
    const std::string why = JoinProblem(o->sources[run.last], o->sources[run.last + 1], false);
    if (!why.empty()) {
      result.strNotJoinedAfter = why;
      break;
    }
    ++run.last;
  }
  for (size_t k = run.first; o->withAudio && k <= run.last; ++k) {
    if (k == focus) continue;
    const Source& src = o->sources[k];
    const std::string why = src.audio < 0 ? "it has no sound" : CodingDifference(held, src, false);
    if (why.empty()) continue;
    o->withAudio = false;
    result.iSoundNotJoined = static_cast<int>(k);
    result.strNote = "the sound is left out: that of " + NameOf(pieces[k].strPath) +
                     " cannot be joined to it (" + why + ")";
  }
  for (size_t k = 0; k < pieces.size(); ++k)
    if (k < run.first || k > run.last) o->sources[k].input.reset();
  result.ok = true;
  result.iFirstPiece = static_cast<int>(run.first);
  result.nPieces = static_cast<int>(run.last - run.first + 1);
  result.bAudio = o->withAudio;
  m_opened = std::move(o);
  return result;
}

RemuxResult CFfmpegRemuxer::Write(const std::string& target, const RemuxProgress& progress) {
  const std::unique_ptr<Opened> o = std::move(m_opened);  // one clip per Open
  RemuxResult result;
  if (!o) {
    result.error = "nothing to cut";
    return result;
  }
  // The index's room, from the sources' own indexes over the spans written.
  int64_t samples = 0, header = 0;
  for (size_t k = o->run.first; k <= o->run.last; ++k) {
    const Source& src = o->sources[k];
    for (int s : {src.video, o->withAudio ? src.audio : -1}) {
      if (s < 0) continue;
      AVStream* st = src.input->streams[s];
      samples += SamplesIn(st, o->pieces[k].llFromMs, o->pieces[k].llToMs);
      header += st->codecpar->extradata_size + 4096;
    }
  }
  result = WriteRun(o->sources, o->pieces, o->run, o->withAudio, target, IndexRoom(samples, header),
                    progress);
  if (!result.ok && result.error.rfind("finishing the clip failed", 0) == 0)
    result = WriteRun(o->sources, o->pieces, o->run, o->withAudio, target, 0, progress);
  if (!result.ok) {
    ::unlink(target.c_str());
    return result;
  }
  if (progress) progress(1.0);
  return result;
}
