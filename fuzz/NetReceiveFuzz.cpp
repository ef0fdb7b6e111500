// What a lightmap agent or server receives: any byte stream, cut into receives at any points,
// must frame into the same messages as the stream received whole, each within the message
// record, with every byte accounted for; and the checks of either side must read each message
// without leaving it.
//
// Input: one byte of cut count, that many cut offsets (one byte each, apart), then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzFileSupport.h"
#include "world/lightmaps/NetComputing.h"
#include "world/lightmaps/NetConnection.h"

namespace {

struct sWalk {
  std::vector<std::vector<uint8_t>> messages;
  bool framed = true;
  size_t kept = 0;
};

sWalk WalkInPieces(const uint8_t* stream, size_t size, const std::vector<size_t>& cuts) {
  sWalk walk;
  std::vector<uint8_t> kept;
  size_t at = 0;
  auto deliver = [&walk](sThreadMessage& message) {
    if (message.Length < 4 || message.Length > sThreadMessage::kPayloadSize) std::abort();
    walk.messages.emplace_back(message.Payload, message.Payload + message.Length);
    for (const bool server : {false, true}) {
      const char* why = nullptr;
      sThreadMessage copy = message;
      if (!IsWellFormedNetMessage(copy, server, &why) && !why) std::abort();
    }
    return true;
  };
  for (size_t i = 0; i <= cuts.size() && walk.framed; ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : size;
    int32_t bad = 0;
    walk.framed = WalkNetReceive(kept, stream + at, end - at, deliver, &bad);
    if (!walk.framed && bad >= 4 && bad <= int32_t(sThreadMessage::kPayloadSize)) std::abort();
    at = end;
  }
  walk.kept = kept.size();
  return walk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  if (size < 1) return 0;
  const size_t count = data[0] % 8;
  if (size < 1 + count) return 0;
  const uint8_t* stream = data + 1 + count;
  const size_t length = size - 1 - count;
  std::vector<size_t> cuts;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    at += data[1 + i];
    if (at > length) at = length;
    cuts.push_back(at);
  }
  const sWalk whole = WalkInPieces(stream, length, {});
  const sWalk pieces = WalkInPieces(stream, length, cuts);
  if (whole.framed) {
    size_t used = whole.kept;
    for (const auto& message : whole.messages) used += 4 + message.size();
    if (used != length) std::abort();
    if (!pieces.framed || pieces.messages != whole.messages || pieces.kept != whole.kept)
      std::abort();
  } else if (pieces.messages.size() > whole.messages.size() ||
             !std::equal(pieces.messages.begin(), pieces.messages.end(),
                         whole.messages.begin())) {
    std::abort();
  }
  return 0;
}
