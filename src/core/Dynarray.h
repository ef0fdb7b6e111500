// The engine's growable array: the lists that grow at run time (pak entries, display modes,
// string-table entries, graphs, path points, peers, ...).
//
// Two ways to grow, on purpose different: Grow appends a block and sizes the buffer from the
// requested total (with optional slack for arrays that keep growing by blocks), Add appends one
// element and doubles, optionally before the buffer is full.
//
// The fields are public and read directly (count, data[i]); three zero fields are a valid empty
// array, so a static array needs no start-up code.
#pragma once

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
struct Dynarray {
  T* data = nullptr;  // capacity elements; [0, count) are live objects
  int count = 0;
  int capacity = 0;

  constexpr Dynarray() noexcept = default;
  ~Dynarray() { Clear(); }

  // An array owns its buffer: copying would free it twice. Moving hands the buffer over.
  Dynarray(const Dynarray&) = delete;
  Dynarray& operator=(const Dynarray&) = delete;
  Dynarray(Dynarray&& other) noexcept
      : data(other.data), count(other.count), capacity(other.capacity) {
    other.data = nullptr;
    other.count = 0;
    other.capacity = 0;
  }
  Dynarray& operator=(Dynarray&& other) noexcept {
    if (this != &other) {
      Clear();
      std::swap(data, other.data);
      std::swap(count, other.count);
      std::swap(capacity, other.capacity);
    }
    return *this;
  }

  // Appends n elements and returns the index of the first (the count before the call). Plain
  // elements are left as they are, or zeroed with zero_fill; elements with a constructor are
  // value-initialised either way, so they are usable objects. When the buffer must grow, it
  // becomes the larger of count + n (+ half the count, at least 2, with with_slack) and twice
  // the old capacity. A negative n, or one that would take the count past INT_MAX, is refused:
  // -1 and the array unchanged.
  int Grow(int n, bool zero_fill = false, bool with_slack = false) {
    if (n == 0) return count;
    if (n < 0 || n > INT_MAX - count) return -1;
    if (count + n > capacity) {
      int64_t slack = 0;
      if (with_slack) slack = std::max(count / 2, 2);
      const int64_t wanted = int64_t(count) + n + slack;
      Reallocate(int(std::min<int64_t>(std::max(wanted, 2 * int64_t(capacity)), INT_MAX)));
    }
    const int first = count;
    if constexpr (kPlain) {
      if (zero_fill) std::memset(static_cast<void*>(data + count), 0, size_t(n) * sizeof(T));
      count += n;
    } else {
      // Counted one by one so that a throwing constructor leaves only live elements counted.
      for (int i = 0; i < n; ++i) {
        ::new (static_cast<void*>(data + count)) T();
        ++count;
      }
    }
    return first;
  }

  // Appends a copy of the value and returns its index. A full buffer doubles (2 when empty);
  // with by_load it also doubles once capacity * 0.9 < count. -1 when the count is at INT_MAX.
  int Add(const T& value, bool by_load = false) { return Append(value, by_load); }
  int Add(T&& value, bool by_load = false) { return Append(std::move(value), by_load); }

  // Destroys the elements and frees the buffer.
  void Clear() {
    if constexpr (!std::is_trivially_destructible<T>::value) {
      for (int i = 0; i < count; ++i) data[i].~T();
    }
    if (capacity > 0) Free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
  }

  T& operator[](int index) {
    assert(index >= 0 && index < count);
    return data[index];
  }
  const T& operator[](int index) const {
    assert(index >= 0 && index < count);
    return data[index];
  }
  T* begin() { return data; }
  T* end() { return data + count; }
  const T* begin() const { return data; }
  const T* end() const { return data + count; }

 private:
  // Plain data keeps the original's raw-memory form: no construction on growth, moves by byte
  // copy. Anything else is moved by its move constructor: a byte copy followed by destroying
  // the old element would release what the copy still owns (strings, owned pointers), so only
  // a move that hands ownership over is safe.
  static constexpr bool kPlain = std::is_trivial<T>::value;
  static constexpr bool kByteCopy = std::is_trivially_copyable<T>::value;
  static constexpr bool kOverAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

  template <typename U>
  int Append(U&& value, bool by_load) {
    // The factor is the single-precision 0.9 (0.89999998) and the product is not rounded back
    // to single precision, as the original's floating point kept it: 10 * 0.9f stays below 9,
    // so an array of capacity 10 grows before its tenth element.
    const bool loaded = by_load && double(capacity) * double(0.9f) < double(count);
    if (count == capacity || loaded) {
      if (count == INT_MAX) return -1;
      // The value may be an element of this array: take it out before the buffer moves.
      T held(std::forward<U>(value));
      const int doubled = capacity == 0 ? 2 : (capacity > INT_MAX / 2 ? INT_MAX : 2 * capacity);
      if (doubled > capacity) Reallocate(doubled);
      ::new (static_cast<void*>(data + count)) T(std::move(held));
    } else {
      ::new (static_cast<void*>(data + count)) T(std::forward<U>(value));
    }
    return count++;
  }

  static size_t Bytes(int elements) {
    if (size_t(elements) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return size_t(elements) * sizeof(T);
  }

  static T* Allocate(int elements) {
    if constexpr (kOverAligned) {
      return static_cast<T*>(::operator new(Bytes(elements), std::align_val_t(alignof(T))));
    } else {
      void* memory = std::malloc(Bytes(elements));
      if (!memory) throw std::bad_alloc();
      return static_cast<T*>(memory);
    }
  }

  static void Free(T* memory) {
    if constexpr (kOverAligned) {
      ::operator delete(static_cast<void*>(memory), std::align_val_t(alignof(T)));
    } else {
      std::free(static_cast<void*>(memory));
    }
  }

  // Moves the live elements into a buffer of newCapacity (>= count) elements.
  void Reallocate(int newCapacity) {
    if constexpr (kByteCopy && !kOverAligned) {
      void* memory = std::realloc(static_cast<void*>(data), Bytes(newCapacity));
      if (!memory) throw std::bad_alloc();
      data = static_cast<T*>(memory);
    } else {
      T* fresh = Allocate(newCapacity);
      if constexpr (kByteCopy) {
        if (count > 0) std::memcpy(static_cast<void*>(fresh), data, Bytes(count));
      } else {
        for (int i = 0; i < count; ++i) {
          ::new (static_cast<void*>(fresh + i)) T(std::move(data[i]));
          data[i].~T();
        }
      }
      if (data) Free(data);
      data = fresh;
    }
    capacity = newCapacity;
  }
};
