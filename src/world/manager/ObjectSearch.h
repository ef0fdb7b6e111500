// The object manager's searches by class word, shared by the world's lists and the characters'
// (CObjectManager::Find...ByClass): over a list, the candidates that carry the word and pass
// `accept`, measured by `distance` (squared) from the from object's world position.
#pragma once

#include "core/Random.h"
#include "world/manager/ObjectList.h"
#include "world/math/MathTypes.h"

enum : int { SEARCH_NEAREST = 0, SEARCH_FARTHEST = 1, SEARCH_RANDOM = 2 };
constexpr double kFarAway = 2147483648.0;

inline double SquaredDistance(const Vector& a, const Vector& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return dx * dx + dy * dy + dz * dz;
}

template <class T, sListNode<T> T::*Node, class Accept, class Distance>
T* SearchByClass(const CObjectList<T, Node>& list, const char* classWord, int mode, Accept accept,
                 Distance distance) {
  T* const first = list.first;
  auto next = [](T* o) { return (o->*Node).next; };
  auto candidate = [&](T* o) { return o->TestClass(classWord) && accept(o); };
  if (mode == SEARCH_RANDOM) {
    int n = 0;
    for (T* o = first; o; o = next(o)) n += candidate(o) ? 1 : 0;
    if (n == 0) return nullptr;
    int k = RandomInt(2, n);
    for (T* o = first; o; o = next(o))
      if (candidate(o) && k-- == 0) return o;
    return nullptr;
  }
  if (mode != SEARCH_NEAREST && mode != SEARCH_FARTHEST) return nullptr;
  T* found = nullptr;
  double best = mode == SEARCH_NEAREST ? kFarAway : 0;
  for (T* o = first; o; o = next(o)) {
    if (!candidate(o)) continue;
    const double d = distance(o);
    if (mode == SEARCH_NEAREST ? d < best : d > best) {
      best = d;
      found = o;
    }
  }
  return found;
}
