// One message of a worker thread's ring: a code and its arguments packed into a fixed payload.
//
// Senders build a message on the stack, code first, then the arguments in the order the handler
// reads them back. Values are packed without gaps or alignment, little-endian as the machine is:
// 32-bit numbers take 4 bytes, single bytes 1, 64-bit values and in-process pointers 8, a text
// its characters and the terminating NUL. Pointers never leave the process (a reply buffer on
// the sender's stack, a timer callback); references to world objects travel as object ids.
#pragma once

#include <cstdint>

class CBaseObject;
class CReplyEvent;

// How world objects travel in messages: as ids. The core knows no object; the world hands down
// the two lookups. Both run on whichever thread builds or reads a message, so they must answer
// under a lock of their own and never walk the object tree.
class IMessageObjectResolver {
 public:
  // The id of a live object; 0xFFFFFFFF (no object) for null or an object that is not alive.
  virtual uint32_t GetMessageObjectID(const CBaseObject* object) = 0;
  // The live object of an id, or null.
  virtual CBaseObject* FindMessageObject(uint32_t id) = 0;

 protected:
  ~IMessageObjectResolver() = default;
};

struct sThreadMessage {
  enum : uint32_t { kPayloadSize = 512 };

  sThreadMessage() { Reset(); }
  explicit sThreadMessage(uint32_t code) {
    Reset();
    PutUInt(code);
  }
  ~sThreadMessage() {}

  // Empties the message: nothing in use, read from the start, no reply event.
  void Reset();

  // Appending. A value that does not fit in what is left of the payload is not written and the
  // message is marked refused: posting it then does nothing. A text that does not fit whole is
  // cut to what fits (its NUL always included); only a payload without room for the NUL refuses.
  // Each returns true when the whole value went in.
  bool PutInt(int32_t value);
  bool PutUInt(uint32_t value);
  bool PutFloat(float value);
  bool PutByte(uint8_t value);
  bool PutBool(bool value) { return PutByte(value ? 1 : 0); }
  bool PutInt64(int64_t value);
  bool PutPointer(const void* pointer);
  bool PutText(const char* text);  // null is sent as the empty text
  // An object reference: its id in 4 bytes, -1 for none (also for an object no longer alive, or
  // while no resolver is installed).
  bool PutObject(const CBaseObject* object);
  bool PutObject2(const CBaseObject* object) { return PutObject(object); }

  // Reading, in the order of appending. Reading past what was written gives 0 (or the empty text)
  // and leaves the read position at the end.
  int32_t GetInt();
  uint32_t GetUInt();
  float GetFloat();
  uint8_t GetByte();
  bool GetBool() { return GetByte() != 0; }
  int64_t GetInt64();
  void* GetPointer();
  const char* GetText();  // points into the payload; valid while the message is
  // Takes an object reference: the live object of the id read, null for -1, for an id no live
  // object carries, or past the end.
  void GetObject(CBaseObject*& object);
  void GetObject2(CBaseObject*& object) { GetObject(object); }

  // The world's lookups; null (the default) makes every object travel as none.
  static void SetObjectResolver(IMessageObjectResolver* resolver);
  static IMessageObjectResolver* GetObjectResolver();

  bool IsRefused() const { return Refused; }

  uint8_t Payload[kPayloadSize];
  uint32_t Length;        // bytes of the payload in use, the code included
  uint32_t ReadPosition;  // payload offset of the next value to read
  CReplyEvent* ReplyEvent;  // set by the thread once it has handled the message; null when posted
  uint32_t Reserved;        // always zero, carried along with the message

 private:
  bool Append(const void* bytes, uint32_t size);
  bool Take(void* bytes, uint32_t size);
  template <class T>
  T Read() {
    T value;
    Take(&value, sizeof value);
    return value;
  }

  bool Refused;  // a value did not fit: the message is incomplete and must not be delivered
};
