// The pointer lists of the user-interface tree (a screen's elements, an element's children and
// observers): insertion at an index with the two growth rules, removal that keeps the order, and
// the walk that survives handlers deleting what it walks.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"
#include "script/LuaElement.h"

template <typename T>
int IndexInList(const Dynarray<T*>& list, const T* item) {
  for (int i = 0; i < list.count; ++i) {
    if (list.data[i] == item) return i;
  }
  return -1;
}

// Appending (index = count) grows early, once the list is more than 0.9 full; an insertion inside
// the list grows only when it is full.
template <typename T>
void InsertInList(Dynarray<T*>& list, T* item, int index) {
  const bool append = index >= list.count;
  list.Add(item, append);
  for (int i = list.count - 1; i > index; --i) list.data[i] = list.data[i - 1];
  list.data[index] = item;
}

// False when the item was not in the list.
template <typename T>
bool RemoveFromList(Dynarray<T*>& list, const T* item) {
  const int index = IndexInList(list, item);
  if (index < 0) return false;
  for (int i = index; i + 1 < list.count; ++i) list.data[i] = list.data[i + 1];
  --list.count;
  return true;
}

// Calls `visit` on each listed item in order. A handler inside may delete items, take them out,
// or delete the list's owner: the walk goes on after the item just visited (or from the one that
// moved into its place), and ends, answering false, once the owner is gone.
template <typename T, typename F>
bool VisitListed(const CLuaElement* owner, Dynarray<T*>& list, F&& visit) {
  const uint64_t stamp = owner->GetLifeStamp();
  for (int i = 0; i < list.count; ++i) {
    T* item = list.data[i];
    visit(item);
    if (!CLuaElement::IsAlive(owner, stamp)) return false;
    if (i >= list.count || list.data[i] != item) {
      const int now = IndexInList(list, item);
      i = now >= 0 ? now : i - 1;
    }
  }
  return true;
}
