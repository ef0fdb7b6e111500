// An animation set: one loaded animation file, a list of tracks (one per animated node) and a
// length in seconds. Sets come from the animation cache written next to a dotXSI animation (its
// file name followed by ".bin"), from Softimage ".hrc" animation text, or from the dotXSI
// importer. The animation manager owns them and shares them between templates; mesh objects bind
// a set's tracks to their model's nodes every frame.
//
// The cache, little-endian without padding: "XSIBIN " and a zero byte; int32 version (4 written,
// below 1 refused); uint8 name length and the name; int32 track count; float length; then per
// track int32 id, uint8 name length and name, and the track body (see CAnimationTrack). From
// version 4 on the key-shape tracks follow: int32 count, then per track int32 id, uint8 name
// length and name, and the shape track's body (see CXsiShapeAnimTrack). Older caches have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "mesh/animation/AnimationTrack.h"

class CBoundingBox;
class CMeshModel;
class CTextReader;
class CXsiShapeAnimTrack;
struct sAnimPose;

class CAnimationSet {
 public:
  enum : int32_t { STATE_HRC = 1, STATE_BINARY = 2, STATE_NOT_LOADED = 3 };
  static constexpr int32_t kCacheVersion = 4;
  // Caches of older versions were written without the key-shape tracks.
  static constexpr int32_t kFirstShapeTrackVersion = 4;
  static constexpr char kCacheMagic[8] = {'X', 'S', 'I', 'B', 'I', 'N', ' ', 0};

  // State 3, "<Not_loaded>", no file and no tracks, length 1.
  CAnimationSet();
  virtual ~CAnimationSet();
  CAnimationSet(const CAnimationSet&) = delete;
  CAnimationSet& operator=(const CAnimationSet&) = delete;

  // The cache from its bytes (null: no file). The magic, the version, every name (at most 59
  // bytes) and every count are checked against the bytes left before anything is allocated; a
  // failed read keeps the tracks read so far. State 2 on success.
  bool ReadXsibin(const void* data, size_t size);
  // The version of a cache's bytes; 0 when they do not start like a cache.
  static int32_t XsibinVersion(const void* data, size_t size);
  // The cache into a stream; false when the stream is missing or took less than all of it.
  bool WriteXsibin(std::FILE* file) const;
  // The cache as bytes.
  std::vector<uint8_t> MakeXsibin() const;

  // Softimage animation text through the templates' archive; state 1 whatever the result, and
  // on success the length is the tracks' end.
  bool LoadHrc(const char* path);
  bool ReadHrc(std::string_view text);
  // The "HIER_NAME" lines up to "HIER_END", one track each; false when the text ends first.
  bool ReadHrcHeader(std::string_view text);
  int CountHierNames(std::string_view text) const;

  // The first track of kind 0 whose name matches by model name, case counting; null for none.
  CAnimationTrack* FindTrack(const char* nodeName) const;
  CAnimationTrack* FindTrackById(int32_t trackId) const;
  // Whether the node's track has rotation or scale keys.
  bool HasKeysForNode(const char* nodeName) const;
  // The latest end of the tracks; 0 without tracks.
  float GetLength() const;
  // Softimage sets only: each node's track (same name, case counting) moves to the node's index
  // and takes the node's rest pose as its constant pose.
  void BindToModel(const CMeshModel& model);
  // The model's box over the animation, sampled 30 times a second from 0 up to (not including)
  // the length; left empty for a set shorter than 1/30 s.
  void ComputeBounds(CMeshModel& model, CBoundingBox& box, sAnimPose& pose);

  int32_t GetTrackCount() const { return int32_t(tracks.size()); }
  CAnimationTrack* GetTrack(int32_t i) const {
    return i >= 0 && size_t(i) < tracks.size() ? tracks[size_t(i)].get() : nullptr;
  }
  // Appends a track the set owns from then on (the importers' and tests' way to fill a set).
  CAnimationTrack* AddTrack(std::unique_ptr<CAnimationTrack> track);
  void SetName(const char* text);

  int32_t state = STATE_NOT_LOADED;
  char name[60] = {};
  char file[256] = {};  // relative to the data folder; set by the template that loads the set
  std::vector<std::unique_ptr<CAnimationTrack>> tracks;
  // The dotXSI importer's key-shape tracks (kind 1, never bound to a node by name): they hand the
  // shape blending its length and matrix.
  std::vector<std::unique_ptr<CXsiShapeAnimTrack>> shapeTracks;
  float length = 1.0f;  // seconds
};
