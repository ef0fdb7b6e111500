// The object manager's intrusive lists: each member carries its own node (a membership byte and
// two links), so joining, leaving and the membership test cost a few stores and never allocate.
//
// A list is named by the node member it threads through; the same object class can carry the
// nodes of several lists. The membership byte is the truth: adding a member again and removing a
// non-member change nothing, and the links of a removed object are left stale on purpose (the
// next Add overwrites them).
#pragma once

#include <cstdint>

template <class T>
struct sListNode {
  uint8_t member = 0;
  T* prev = nullptr;
  T* next = nullptr;
};

template <class T, sListNode<T> T::*Node>
class CObjectList {
 public:
  T* first = nullptr;
  T* last = nullptr;

  // Appends at the tail unless the object already is a member.
  T* Add(T* object) {
    sListNode<T>& node = object->*Node;
    if (node.member) return object;
    node.member = 1;
    Append(object);
    return object;
  }

  T* Remove(T* object) {
    sListNode<T>& node = object->*Node;
    if (!node.member) return object;
    node.member = 0;
    Unlink(object);
    return object;
  }

  void Clear() {
    while (first) Remove(first);
  }

  bool IsOn(const T* object) const { return (object->*Node).member != 0; }

  T* FindByID(uint32_t id) const {
    for (T* o = first; o; o = (o->*Node).next)
      if (o->id == id) return o;
    return nullptr;
  }

  // Both objects must be members; the membership bytes are not consulted.
  T* MoveAfter(T* object, T* other) {
    if (object == other) return object;
    Unlink(object);
    sListNode<T>& node = object->*Node;
    sListNode<T>& at = other->*Node;
    node.prev = other;
    node.next = at.next;
    if (at.next) {
      (at.next->*Node).prev = object;
    } else {
      last = object;
    }
    at.next = object;
    return object;
  }

  T* MoveToFront(T* object) {
    if (first == object) return object;
    Unlink(object);
    sListNode<T>& node = object->*Node;
    node.prev = nullptr;
    node.next = first;
    if (first) {
      (first->*Node).prev = object;
    } else {
      last = object;
    }
    first = object;
    return object;
  }

 private:
  void Append(T* object) {
    sListNode<T>& node = object->*Node;
    node.next = nullptr;
    node.prev = last;
    if (last) {
      (last->*Node).next = object;
    } else {
      first = object;
    }
    last = object;
  }

  void Unlink(T* object) {
    sListNode<T>& node = object->*Node;
    if (first == object) {
      first = node.next;
      if (first) (first->*Node).prev = nullptr;
    }
    if (last == object) {
      last = node.prev;
      if (last) (last->*Node).next = nullptr;
    }
    if (node.prev && (node.prev->*Node).next == object) (node.prev->*Node).next = node.next;
    if (node.next && (node.next->*Node).prev == object) (node.next->*Node).prev = node.prev;
  }
};
