/*
 * Fills a set of node tracks from the binary cache or from Softimage text, writes it back as a
 * cache, and measures a model's box over the animation. Text takes two passes: the header creates
 * the tracks with their ids, then each curve block finds its track by owner id and that track
 * parses the rest of the block. The cache path instead hands each record's body to a new track in
 * stored order. The state left by a load decides whether BindToModel reorders the tracks, a step
 * ComputeBounds takes before it poses the model.
 */
#include "mesh/animation/AnimationSet.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/MeshModel.h"
#include "mesh/TransformFunctions.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiTokens.h"
#include "world/math/BoundingBox.h"

namespace {

// One less than the 60-byte name buffers, so a name of full length still leaves a byte for the
// terminating zero.
constexpr size_t kNameLimit = 59;
// The smallest track record of the cache: id, name length, kind, constant pose and nine empty
// channels.
constexpr size_t kSmallestTrackRecord = 4 + 1 + 4 + sizeof(sAnimPoseEntry) + 9 * 12;
// The smallest key-shape track record: id, name length and the shape track's body.
constexpr size_t kSmallestShapeRecord = 4 + 1 + CXsiShapeAnimTrack::kBinarySize;
// Lines of the animation text are read up to this length.
constexpr size_t kHrcLineLength = 255;
// Larger animation texts are refused.
constexpr long kMaxHrcText = 64L << 20;
constexpr float kSampleStep = 0.033333335f;
// The bounds sample at most ten minutes of animation: a length read from a file cannot make the
// load loop for hours.
constexpr float kMaxBoundSamples = 30 * 600;

// A name of the cache: a length byte and that many bytes; false for one longer than a name
// holds.
bool ReadCacheName(CFieldReader& file, char out[60]) {
  const uint8_t* length = file.Bytes(1);
  // The length is tested before the copy because out holds 60 bytes: a length byte of 60 or more
  // fails the read instead of running past the end.
  if (!length || *length > kNameLimit) return false;
  return file.Text(out, *length);
}

// The magic and the version; false for bytes that do not start like a cache.
bool ReadCacheHeader(CFieldReader& file, int32_t& version) {
  const uint8_t* magic = file.Bytes(sizeof CAnimationSet::kCacheMagic);
  return magic &&
         std::memcmp(magic, CAnimationSet::kCacheMagic, sizeof CAnimationSet::kCacheMagic) == 0 &&
         file.I32(&version);
}

void WriteCacheName(CFieldWriter& file, const char* text) {
  // Cut to the limit ReadCacheName accepts. MakeXsibin counts the same minimum in its size, so the
  // two have to change together.
  const size_t length = std::min(std::strlen(text), kNameLimit);
  uint8_t byte = uint8_t(length);
  file.Text(reinterpret_cast<const char*>(&byte), 1);
  file.Text(text, length);
}

// The text of a line after its first word: a header's name and id, an owner's id.
struct sHrcLine {
  explicit sHrcLine(const std::string& line) : reader(line) {
    char word[16];
    reader.ReadWord(word, sizeof word);
  }
  CTextReader reader;
};

// Calls visit(line) for each line of the header, up to and including the "HIER_END" line; false
// when the text ends first.
template <class Visit>
bool WalkHrcHeader(std::string_view text, Visit&& visit) {
  CTextReader reader(text);
  std::string line;
  while (reader.ReadRestOfLine(line, kHrcLineLength)) {
    if (line.find("HIER_NAME") != std::string::npos) visit(line);
    if (line.find("HIER_END") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

CAnimationSet::CAnimationSet() { SetName("<Not_loaded>"); }

CAnimationSet::~CAnimationSet() = default;

void CAnimationSet::SetName(const char* text) {
  std::memset(name, 0, sizeof name);
  // The buffer was zeroed and at most 59 characters are copied, so the name stays terminated; null
  // gives an empty name.
  if (text) std::memcpy(name, text, strnlen(text, sizeof name - 1));
}

CAnimationTrack* CAnimationSet::AddTrack(std::unique_ptr<CAnimationTrack> track) {
  tracks.push_back(std::move(track));
  return tracks.back().get();
}

// ---------------------------------------------------------------------------------------------
// The cache

bool CAnimationSet::ReadXsibin(const void* data, size_t size) {
  if (!data) return false;
  CFieldReader file(data, size);
  int32_t version = 0, count = 0;
  float seconds = 0;
  char setName[60];
  if (!ReadCacheHeader(file, version) || version < 1 || !ReadCacheName(file, setName))
    return false;
  file.I32(&count);
  file.F32(&seconds);
  // Dividing the bytes left, instead of multiplying the count, cannot overflow. Up to here nothing
  // in the set has changed, so a refused header leaves its old contents.
  if (!file.Ok() || count < 0 || size_t(count) > file.Remaining() / kSmallestTrackRecord)
    return false;
  SetName(setName);
  length = seconds;
  tracks.clear();
  tracks.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t trackId = 0;
    char trackName[60];
    if (!file.I32(&trackId) || !ReadCacheName(file, trackName)) return false;
    // The track joins the set before its body is read, so a body that fails leaves this track
    // behind, partly filled. A shape track joins after its body has been read.
    CAnimationTrack* track = AddTrack(std::make_unique<CAnimationTrack>(trackName, trackId));
    if (!track->ReadBinary(file, version)) return false;
  }
  shapeTracks.clear();
  if (version >= kFirstShapeTrackVersion) {
    int32_t shapeCount = 0;
    if (!file.I32(&shapeCount) || shapeCount < 0 ||
        size_t(shapeCount) > file.Remaining() / kSmallestShapeRecord)
      return false;
    shapeTracks.reserve(size_t(shapeCount));
    for (int32_t i = 0; i < shapeCount; ++i) {
      int32_t trackId = 0;
      char trackName[60];
      if (!file.I32(&trackId) || !ReadCacheName(file, trackName)) return false;
      auto track = std::make_unique<CXsiShapeAnimTrack>(trackName);
      track->id = trackId;
      if (!track->ReadBinary(file)) return false;
      shapeTracks.push_back(std::move(track));
    }
  }
  // BindToModel returns at once for this state, so cached tracks keep their stored order and
  // constant poses.
  state = STATE_BINARY;
  return true;
}

std::vector<uint8_t> CAnimationSet::MakeXsibin() const {
  // The size is added up first and has to match the writes below field for field. A set named
  // "walk" takes 8 + 4 + 1 + 4 + 8 = 25 bytes before its first track, the last 8 being the track
  // count and the length.
  size_t size = sizeof kCacheMagic + 4 + 1 + std::min(std::strlen(name), kNameLimit) + 8;
  for (const auto& track : tracks)
    size += 4 + 1 + std::min(std::strlen(track->name), kNameLimit) + track->BinarySize();
  size += 4;
  for (const auto& track : shapeTracks)
    size += 4 + 1 + std::min(std::strlen(track->name), kNameLimit) + CXsiShapeAnimTrack::kBinarySize;
  std::vector<uint8_t> bytes(size);
  CFieldWriter file(bytes.data(), bytes.size());
  file.Text(kCacheMagic, sizeof kCacheMagic);
  file.I32(kCacheVersion);
  WriteCacheName(file, name);
  file.I32(int32_t(tracks.size()));
  file.F32(length);
  for (const auto& track : tracks) {
    file.I32(track->id);
    WriteCacheName(file, track->name);
    track->WriteBinary(file);
  }
  file.I32(int32_t(shapeTracks.size()));
  for (const auto& track : shapeTracks) {
    file.I32(track->id);
    WriteCacheName(file, track->name);
    track->WriteBinary(file);
  }
  return bytes;
}

int32_t CAnimationSet::XsibinVersion(const void* data, size_t size) {
  if (!data) return 0;
  CFieldReader file(data, size);
  int32_t version = 0;
  // The stored number comes back as it is, without the lower limit ReadXsibin applies.
  return ReadCacheHeader(file, version) ? version : 0;
}

bool CAnimationSet::WriteXsibin(std::FILE* out) const {
  if (!out) return false;
  const std::vector<uint8_t> bytes = MakeXsibin();
  // Flushing makes an error in the buffered part of the write show in the result. The stream stays
  // open for the caller.
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
}

// ---------------------------------------------------------------------------------------------
// Softimage animation text

bool CAnimationSet::LoadHrc(const char* path) {
  std::string text;
  if (!path || !gFileSystem.ReadWhole(&gTemplatesPak, path, kMaxHrcText, text)) return false;
  const bool read = ReadHrc(text);
  // Set even when the text fails to parse; a file that cannot be read has already returned above,
  // with state and length as they were.
  state = STATE_HRC;
  if (read) length = GetLength();
  return read;
}

int CAnimationSet::CountHierNames(std::string_view text) const {
  int count = 0;
  // A header without its end line counts as none, even if names were seen on the way.
  if (!WalkHrcHeader(text, [&](const std::string&) { ++count; })) return 0;
  return count;
}

bool CAnimationSet::ReadHrcHeader(std::string_view text) {
  tracks.reserve(size_t(CountHierNames(text)));
  return WalkHrcHeader(text, [&](const std::string& line) {
    sHrcLine fields(line);
    char fullName[256];
    int32_t trackId = 0;
    if (!fields.reader.ReadWord(fullName, sizeof fullName)) fullName[0] = 0;
    fields.reader.ReadIntWord(trackId);
    // The node's own name lies between the first '-' and the next '.'; a name without one of
    // them keeps the part that is there.
    const char* from = std::strchr(fullName, '-');
    // With "rig-hips.2" this leaves "hips.2", and the dot search below makes it "hips". Since the
    // dot is looked for after the dash, "a.b-c.d" gives "c".
    from = from ? from + 1 : fullName;
    const char* dot = std::strchr(from, '.');
    std::string trackName(from, dot ? size_t(dot - from) : std::strlen(from));
    if (trackName.size() > kNameLimit) {
      CConsole::print(2, "Animation node name %s is cut to %d characters", trackName.c_str(),
                      int(kNameLimit));
      trackName.resize(kNameLimit);
    }
    AddTrack(std::make_unique<CAnimationTrack>(trackName.c_str(), trackId));
  });
}

bool CAnimationSet::ReadHrc(std::string_view text) {
  // The header has to come first: it creates the tracks in which the owner ids below are looked
  // up. It appends to tracks already present.
  if (!ReadHrcHeader(text)) return false;
  CTextReader reader(text);
  std::string line;
  bool read = true;
  while (read && reader.ReadRestOfLine(line, kHrcLineLength)) {
    if (line.find("OWNER_ID") == std::string::npos) continue;
    sHrcLine fields(line);
    int32_t owner = 0;
    if (!fields.reader.ReadIntWord(owner)) continue;
    // The track reads on from the same reader, so the loop resumes after its last key. A curve
    // whose owner has no track is passed over line by line, and one that fails ends the whole
    // read.
    if (CAnimationTrack* track = FindTrackById(owner)) read = track->ReadHrcChannel(reader);
  }
  if (!read) return false;
  SetName(tracks.empty() ? "unnamed" : tracks.front()->name);
  // Waits until all curves are in, as each one sets the modes of a single channel.
  // EvaluateRotation uses the x channel's modes for all three axes, so pre modes 0, 2, 0 become 2,
  // 2, 2 and the rotation cycles.
  for (const auto& track : tracks) track->UnifyRotationModes(0, CAnimationTrack::MODE_CYCLE);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lookup and binding

CAnimationTrack* CAnimationSet::FindTrack(const char* nodeName) const {
  if (!nodeName) return nullptr;
  for (const auto& track : tracks) {
    // The kind is tested because ReadBinary takes it from the cache; FindTrackById goes by id
    // alone.
    if (track->kind == CNamedValue::KIND_TRACK && CompareModelNames(track->name, nodeName, true))
      return track.get();
  }
  return nullptr;
}

CAnimationTrack* CAnimationSet::FindTrackById(int32_t trackId) const {
  for (const auto& track : tracks) {
    if (track->id == trackId) return track.get();
  }
  return nullptr;
}

bool CAnimationSet::HasKeysForNode(const char* nodeName) const {
  const CAnimationTrack* track = FindTrack(nodeName);
  return track && track->HasKeys(true, false, true);
}

float CAnimationSet::GetLength() const {
  // Starting at zero means that tracks ending before time 0 give a length of 0.
  float end = 0;
  for (const auto& track : tracks) end = std::max(end, track->GetEndTime());
  return end;
}

void CAnimationSet::BindToModel(const CMeshModel& model) {
  if (state != STATE_HRC) return;
  const size_t count = std::min(model.nodes.size(), tracks.size());
  for (size_t k = 0; k < count; ++k) {
    const sHierarchyNode& node = model.nodes[k];
    // The search starts at k, so tracks already settled for earlier nodes stay put. With nodes A,
    // B and tracks B, A, node A finds its track at 1 and the swap gives A, B. A node without a
    // match leaves whatever track stands at its index, so the index alone does not prove a match.
    for (size_t i = k; i < tracks.size(); ++i) {
      if (node.name != tracks[i]->name) continue;
      MatrixToPoseEntry(tracks[i]->constantPose, node.restMatrix);
      if (i != k) std::swap(tracks[i], tracks[k]);
      break;
    }
  }
}

void CAnimationSet::ComputeBounds(CMeshModel& model, CBoundingBox& box, sAnimPose& pose) {
  BindToModel(model);
  box.Reset();
  const float wanted = length * 30;
  // The cap comes before the cast, since converting a float too large for an int is undefined. A
  // length of 1 s gives 30 samples, from 29/30 s down to 0; a NaN length fails the comparison and
  // gives none.
  const int samples = wanted >= 1 ? int(std::min(wanted, kMaxBoundSamples)) : 0;
  const CBoundingBox noBounds;
  // Counting down makes time 0 the last sample, so the model is left posed at the start of the
  // animation rather than its end.
  for (int n = samples - 1; n >= 0; --n) {
    model.SetAnimation(float(n) * kSampleStep, this, &pose, nullptr, &noBounds);
    model.ApplyAnimation(3, nullptr, 0, 0);
    // Every node of the set has just been evaluated into the pose: the walks may use it.
    pose.valid = 1;
    model.Animate(nullptr, &pose, nullptr);
    CBoundingBox posed;
    model.ComputeBounds(model.vectors.empty() ? nullptr : model.vectors.data(), posed);
    if (!posed.IsValid()) continue;
    // The boxes are axis-aligned, so two opposite corners are enough to take in the whole posed
    // box.
    box.Expand(posed.min.x, posed.min.y, posed.min.z);
    box.Expand(posed.max.x, posed.max.y, posed.max.z);
  }
}
