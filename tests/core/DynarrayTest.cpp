/*
 * Checks a growable array whose data, count and capacity are open to the caller. Grow appends
 * several elements and returns the index of the first new one, or -1 when it refuses; Add appends
 * a single one. The early tests pin down how capacity follows from these calls, the later ones
 * that elements survive each move of the buffer and are destroyed exactly once.
 */
#include "core/Dynarray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fills an int array to count n with capacity n, by calls only.
void FillExactly(Dynarray<int>& array, int n) {
  // On an empty array, growth without slack gives exactly n places. The values 100 + i let later
  // checks recognise each element after a move.
  array.Grow(n);
  for (int i = 0; i < n; ++i) array[i] = 100 + i;
}

// When room runs out, the new capacity is the larger of twice the old one and the wanted count.
// Slack adds half the old count to the wanted count, but at least 2: for 6 of 6 and n 10 that is 6
// + 10 + 3 = 19 against 12.
TEST(DynarrayTest, GrowSizesTheBuffer) {
  struct Case {
    const char* name;
    std::function<void(Dynarray<int>&)> setup;
    int n;
    bool zeroFill, withSlack;
    // What the call should return, then the count and capacity it should leave behind.
    int index, count, capacity;
  };
  const std::vector<Case> cases = {
      {"empty, n 0", [](Dynarray<int>&) {}, 0, false, false, 0, 0, 0},
      {"full, n 0", [](Dynarray<int>& a) { FillExactly(a, 3); }, 0, false, true, 3, 3, 3},
      {"empty, no slack", [](Dynarray<int>&) {}, 1, false, false, 0, 1, 1},
      {"empty, slack raised to 2", [](Dynarray<int>&) {}, 1, false, true, 0, 1, 3},
      {"3 of 3, doubling wins", [](Dynarray<int>& a) { FillExactly(a, 3); }, 1, false, false, 3,
       4, 6},
      {"10 of 10, wanted equals doubled", [](Dynarray<int>& a) { FillExactly(a, 10); }, 5, false,
       true, 10, 15, 20},
      {"2 of 2, wanted wins", [](Dynarray<int>& a) { FillExactly(a, 2); }, 10, false, true, 2, 12,
       14},
      {"5 of 5, slack 5/2 raised to 2", [](Dynarray<int>& a) { FillExactly(a, 5); }, 10, false,
       true, 5, 15, 17},
      {"6 of 6, slack half the count", [](Dynarray<int>& a) { FillExactly(a, 6); }, 10, false,
       true, 6, 16, 19},
      {"room left, no growth",
       [](Dynarray<int>& a) {
         a.Grow(2, false, true);
         a[0] = 100;
         a[1] = 101;
       },
       2, false, false, 2, 4, 4},
      {"negative n refused", [](Dynarray<int>& a) { FillExactly(a, 3); }, -1, false, false, -1, 3,
       3},
  };
  for (const Case& c : cases) {
    Dynarray<int> array;
    c.setup(array);
    const int* before = array.data;
    // Worked out before the call, which changes count and capacity. Where no growth is due, the
    // buffer has to stay at its address, so pointers into it remain good.
    const bool mustMove = array.count + c.n > array.capacity && c.n > 0;
    EXPECT_EQ(array.Grow(c.n, c.zeroFill, c.withSlack), c.index) << c.name;
    EXPECT_EQ(array.count, c.count) << c.name;
    EXPECT_EQ(array.capacity, c.capacity) << c.name;
    if (!mustMove) {
      EXPECT_EQ(array.data, before) << c.name;
    }
    // Elements already there survive a move of the buffer.
    for (int i = 0; i < std::min(c.index, c.count); ++i) EXPECT_EQ(array[i], 100 + i) << c.name;
  }
}

TEST(DynarrayTest, ZeroFillWithinCapacityTouchesOnlyTheNewElements) {
  Dynarray<int> array;
  FillExactly(array, 10);
  array.count = 4;  // count 4 of capacity 10 cannot be reached by growth calls alone
  const int* before = array.data;
  // The buffer still holds 104 to 109 behind the lowered count. Three of these places come into
  // use and must be zeroed, while 107 stays.
  EXPECT_EQ(array.Grow(3, true, true), 4);
  EXPECT_EQ(array.data, before);
  EXPECT_EQ(array.capacity, 10);
  const std::vector<int> expected = {100, 101, 102, 103, 0, 0, 0};
  EXPECT_EQ(std::vector<int>(array.begin(), array.end()), expected);
  EXPECT_EQ(array.data[7], 107);  // past the count: untouched
}

// INT_MAX - 2 + 3 is one more than an int can hold, so the call has to refuse before adding and
// leave all fields as they were.
TEST(DynarrayTest, GrowRefusesACountPastIntMax) {
  Dynarray<char> array;
  array.count = INT_MAX - 2;  // bookkeeping only: no buffer is touched before the refusal
  array.capacity = INT_MAX - 2;
  EXPECT_EQ(array.Grow(3), -1);
  EXPECT_EQ(array.Grow(INT_MAX), -1);
  EXPECT_EQ(array.count, INT_MAX - 2);
  EXPECT_EQ(array.capacity, INT_MAX - 2);
  EXPECT_EQ(array.data, nullptr);
  // Makes the array truly empty again before its destructor runs: until here it claims elements
  // although data is null.
  array.count = 0;
  array.capacity = 0;
}

TEST(DynarrayTest, AddDoublesFromTwo) {
  Dynarray<int> array;
  // Expected capacity after each Add: it changes only when the array is full, so the third, fifth
  // and ninth elements double it.
  const std::vector<int> capacities = {2, 2, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < int(capacities.size()); ++i) {
    EXPECT_EQ(array.Add(i * 3), i);
    EXPECT_EQ(array.capacity, capacities[i]) << "after element " << i;
  }
  for (int i = 0; i < array.count; ++i) EXPECT_EQ(array[i], i * 3);
}

TEST(DynarrayTest, AddByLoadGrowsBeforeTheBufferIsFull) {
  Dynarray<int> array;
  // The old count is 0, so the slack is raised to 2 and 8 + 2 = 10 places result.
  array.Grow(8, false, true);  // 8 of 10
  ASSERT_EQ(array.capacity, 10);
  EXPECT_EQ(array.Add(1, true), 8);  // 10 x 0.9 < 8 is false: no growth
  EXPECT_EQ(array.capacity, 10);
  // 10 x 0.89999998 is below 9, so the tenth element goes into a doubled buffer.
  EXPECT_EQ(array.Add(2, true), 9);
  EXPECT_EQ(array.capacity, 20);
  EXPECT_EQ(array[8], 1);
  EXPECT_EQ(array[9], 2);
  // Without by_load the same state fills the buffer first.
  Dynarray<int> other;
  other.Grow(8, false, true);
  other.Add(1);
  other.Add(2);
  EXPECT_EQ(other.capacity, 10);
}

// After Clear the old capacity of 40 has no influence: Add begins at 2 again and Grow(5) gives
// exactly 5.
TEST(DynarrayTest, ClearStartsSizingAfresh) {
  Dynarray<int> array;
  FillExactly(array, 40);
  array.Clear();
  EXPECT_EQ(array.data, nullptr);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.Add(7), 0);
  EXPECT_EQ(array.capacity, 2);
  array.Clear();
  EXPECT_EQ(array.Grow(5), 0);
  EXPECT_EQ(array.capacity, 5);
}

// The argument refers to an element in the very buffer that growth replaces, so its value must be
// secured before the old buffer goes. Both arrays are full at 2 of 2 when this happens.
TEST(DynarrayTest, AddingAnElementOfTheSameArraySurvivesGrowth) {
  Dynarray<int> numbers;
  numbers.Add(42);
  numbers.Add(43);  // full
  numbers.Add(numbers[0]);
  EXPECT_EQ(numbers[2], 42);

  Dynarray<std::string> texts;
  texts.Add(std::string(100, 'a'));  // longer than any inline string buffer
  texts.Add("b");
  texts.Add(texts[0]);
  EXPECT_EQ(texts[2], std::string(100, 'a'));
  // The source element must still hold its text: it is copied, not moved from.
  EXPECT_EQ(texts[0], std::string(100, 'a'));
}

// Counts its lives; holds an owned pointer so that a byte-copied-then-destroyed element would
// free memory the array still uses.
struct Tracked {
  // The difference between the two is the number of objects alive, moved-from ones included until
  // they are destroyed.
  static int constructed, destroyed;
  std::unique_ptr<int> value;
  // The value -1 marks elements that Grow created by itself.
  Tracked() : value(std::make_unique<int>(-1)) { ++constructed; }
  explicit Tracked(int v) : value(std::make_unique<int>(v)) { ++constructed; }
  Tracked(const Tracked& other) : value(std::make_unique<int>(*other.value)) { ++constructed; }
  Tracked(Tracked&& other) noexcept : value(std::move(other.value)) { ++constructed; }
  ~Tracked() { ++destroyed; }
};
int Tracked::constructed = 0;
int Tracked::destroyed = 0;

TEST(DynarrayTest, ClassElementsMoveAndDieExactlyOnce) {
  // The counters are static and outlast a run of the test, so they start from zero here.
  Tracked::constructed = Tracked::destroyed = 0;
  {
    Dynarray<Tracked> array;
    // Alternates by_load so that both growth rules move class elements.
    for (int i = 0; i < 100; ++i) array.Add(Tracked(i), i % 2 == 0);
    EXPECT_EQ(array.Grow(5, false, true), 100);  // value-initialised, usable objects
    EXPECT_EQ(array.Grow(3, true), 105);
    // 100 + 5 + 3 elements are alive; the temporaries and the objects left in old buffers must all
    // be gone.
    EXPECT_EQ(Tracked::constructed - Tracked::destroyed, 108);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(*array[i].value, i);
    for (int i = 100; i < 108; ++i) ASSERT_EQ(*array[i].value, -1);

    Dynarray<Tracked> moved(std::move(array));
    // The source has to end up empty, or both arrays would destroy the same elements.
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(*moved[99].value, 99);
    moved.Clear();
    EXPECT_EQ(Tracked::constructed, Tracked::destroyed);

    Dynarray<Tracked> assigned;
    assigned.Add(Tracked(1));
    moved.Add(Tracked(2));
    assigned = std::move(moved);  // the old element dies, the other array's is taken over
    EXPECT_EQ(assigned.count, 1);
    EXPECT_EQ(*assigned[0].value, 2);
    EXPECT_EQ(Tracked::constructed - Tracked::destroyed, 1);
  }
  EXPECT_EQ(Tracked::constructed, Tracked::destroyed);
}

TEST(DynarrayTest, MoveOnlyAndSpecialElements) {
  Dynarray<std::unique_ptr<int>> owners;
  // Compiles only if adding and growing move elements, since a unique_ptr cannot be copied.
  for (int i = 0; i < 20; ++i) owners.Add(std::make_unique<int>(i));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(*owners[i], i);

  // Plain records with member defaults still get them from Grow.
  struct Record {
    int kind = 7;
    float weight = 0.5f;
  };
  Dynarray<Record> records;
  // Grow has to construct the records: memory merely set to zero would give kind 0 instead of 7.
  records.Grow(3);
  for (const Record& r : records) EXPECT_EQ(r.kind, 7);

  // Over-aligned elements keep their alignment through growth.
  struct alignas(64) Block {
    float v[16];
  };
  Dynarray<Block> blocks;
  // Nine elements pass through buffers of 2, 4, 8 and 16, and the address is checked after each
  // step.
  for (int i = 0; i < 9; ++i) {
    Block b{};
    b.v[0] = float(i);
    blocks.Add(b);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks.data) % 64, 0u);
  }
  for (int i = 0; i < 9; ++i) EXPECT_EQ(blocks[i].v[0], float(i));
}

Dynarray<int> g_staticArray;  // no constructor call needed: zero fields are an empty array

TEST(DynarrayTest, StaticArrayStartsEmpty) {
  EXPECT_EQ(g_staticArray.data, nullptr);
  EXPECT_EQ(g_staticArray.count, 0);
  EXPECT_EQ(g_staticArray.Add(5), 0);
  // Leaves the global array empty, so that the test also holds when it is repeated in the same
  // process.
  g_staticArray.Clear();
}

}  // namespace
