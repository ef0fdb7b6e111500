/*
 * Packs values into a message's fixed payload and unpacks them in the same order. Numbers and
 * pointers go in through Append, which moves Length, and come out through Take, which moves
 * ReadPosition; texts handle the payload themselves, since they may be cut and are read in place.
 * No types are stored, so a reader that asks in another order gets wrong values without notice.
 * World objects pass through one process-wide resolver that turns them into ids and back.
 */
#include "core/ThreadMessage.h"

#include <atomic>
#include <cstring>

namespace {

constexpr uint32_t kNoMessageObject = 0xFFFFFFFFu;
// PutObject and GetObject load this once into a local, so the null test and the call see the same
// pointer even if another thread exchanges it.
std::atomic<IMessageObjectResolver*> gMessageObjectResolver{nullptr};

}  // namespace

void sThreadMessage::SetObjectResolver(IMessageObjectResolver* resolver) {
  gMessageObjectResolver.store(resolver);
}

IMessageObjectResolver* sThreadMessage::GetObjectResolver() {
  return gMessageObjectResolver.load();
}

bool sThreadMessage::PutObject(const CBaseObject* object) {
  IMessageObjectResolver* resolver = gMessageObjectResolver.load();
  const uint32_t id =
      object && resolver ? resolver->GetMessageObjectID(object) : kNoMessageObject;
  return PutUInt(id);
}

void sThreadMessage::GetObject(CBaseObject*& object) {
  // Past the end the reader would see id 0, the scene root's: nothing read is no object.
  uint32_t id = kNoMessageObject;
  if (!Take(&id, sizeof id)) id = kNoMessageObject;
  IMessageObjectResolver* resolver = gMessageObjectResolver.load();
  object = id != kNoMessageObject && resolver ? resolver->FindMessageObject(id) : nullptr;
}

// The payload bytes stay as they were; a Length of 0 keeps them from being read.
void sThreadMessage::Reset() {
  Length = 0;
  ReadPosition = 0;
  ReplyEvent = nullptr;
  Reserved = 0;
  Refused = false;
}

bool sThreadMessage::Append(const void* bytes, uint32_t size) {
  // Compared by subtraction, so a huge size cannot wrap a sum. With 510 bytes in use a 4-byte
  // value is refused; a single byte would still fit afterwards, but Refused stays set until Reset.
  if (Length > kPayloadSize || size > kPayloadSize - Length) {
    Refused = true;
    return false;
  }
  std::memcpy(Payload + Length, bytes, size);
  Length += size;
  return true;
}

bool sThreadMessage::Take(void* bytes, uint32_t size) {
  uint32_t end = Length < kPayloadSize ? Length : kPayloadSize;
  if (ReadPosition > end || size > end - ReadPosition) {
    // Read passes an uninitialised variable and ignores the result, so this fill is what makes its
    // value 0.
    std::memset(bytes, 0, size);
    ReadPosition = end;
    return false;
  }
  std::memcpy(bytes, Payload + ReadPosition, size);
  ReadPosition += size;
  return true;
}

bool sThreadMessage::PutInt(int32_t value) { return Append(&value, 4); }
bool sThreadMessage::PutUInt(uint32_t value) { return Append(&value, 4); }
bool sThreadMessage::PutFloat(float value) { return Append(&value, 4); }
bool sThreadMessage::PutByte(uint8_t value) { return Append(&value, 1); }
bool sThreadMessage::PutInt64(int64_t value) { return Append(&value, 8); }
bool sThreadMessage::PutPointer(const void* pointer) { return Append(&pointer, sizeof pointer); }

bool sThreadMessage::PutText(const char* text) {
  if (!text) text = "";
  uint32_t room = Length < kPayloadSize ? kPayloadSize - Length : 0;
  if (room == 0) {
    Refused = true;
    return false;
  }
  // Measure only as far as can be kept: the text may be far longer than the payload.
  const void* end = std::memchr(text, '\0', room);
  // With room for 5 bytes, "abc" goes in whole, while "abcdefg" keeps "abcd" and returns false
  // without setting Refused.
  uint32_t kept = end ? uint32_t(static_cast<const char*>(end) - text) : room - 1;
  std::memcpy(Payload + Length, text, kept);
  Payload[Length + kept] = '\0';
  Length += kept + 1;
  return end != nullptr;
}

int32_t sThreadMessage::GetInt() { return Read<int32_t>(); }
uint32_t sThreadMessage::GetUInt() { return Read<uint32_t>(); }
float sThreadMessage::GetFloat() { return Read<float>(); }
uint8_t sThreadMessage::GetByte() { return Read<uint8_t>(); }
int64_t sThreadMessage::GetInt64() { return Read<int64_t>(); }
void* sThreadMessage::GetPointer() { return Read<void*>(); }

const char* sThreadMessage::GetText() {
  uint32_t end = Length < kPayloadSize ? Length : kPayloadSize;
  if (ReadPosition >= end) return "";
  const char* text = reinterpret_cast<const char*>(Payload + ReadPosition);
  const void* nul = std::memchr(text, '\0', end - ReadPosition);
  if (!nul) {
    ReadPosition = end;  // no terminated text left: never read beyond what was written
    return "";
  }
  ReadPosition += uint32_t(static_cast<const char*>(nul) - text) + 1;
  return text;
}
