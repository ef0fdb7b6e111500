// Singly linked chains whose links own the link after them ("next").
#pragma once

// Deletes the chain from `head` on, link by link, and leaves `head` null. Each link's "next" is
// cleared before it is deleted, so a long chain never recurses once per link through the
// destructors.
template <typename T>
void DeleteChain(T*& head) {
  while (head) {
    T* rest = head->next;
    head->next = nullptr;
    delete head;
    head = rest;
  }
}
