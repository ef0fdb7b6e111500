// Index lists: filling, ranges, winding, primitive counts, triangle lookup and sharing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/IndexList.h"

namespace {

// What the call prints to the console (stderr without a console thread).
template <typename Call>
std::string Printed(Call call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}

std::vector<int> Indices(const CIndexList& list, const uint16_t* array = nullptr) {
  const uint16_t* source = array ? array : list.indices;
  return source ? std::vector<int>(source, source + list.count) : std::vector<int>{};
}

void Fill(CIndexList& list, ePrimitiveKind kind, std::vector<int> indices) {
  list.kind = kind;
  list.Allocate(int(indices.size()));
  for (int index : indices) list.Push(uint16_t(index));
}

TEST(IndexList, PushKeepsWhatTheAllocationHolds) {
  CIndexList list;
  list.Allocate(3);
  for (int index : {7, 8, 9, 10}) list.Push(uint16_t(index));
  EXPECT_EQ(Indices(list), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(list.fillPosition, 3);

  list.Allocate(0);
  EXPECT_EQ(list.indices, nullptr);
  list.Push(1);  // nowhere to write
  EXPECT_EQ(list.fillPosition, 0);

  // A reallocation that keeps the fill position goes on writing where the old one stopped.
  list.Allocate(4);
  list.Push(5);
  list.AllocateIndices(4);
  list.Push(6);
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 6, 0, 0}));

  list.SetVertexRange(10, 14);
  EXPECT_EQ(list.firstVertex, 10);
  EXPECT_EQ(list.count, 4);
  list.SetVertexRange(14, 10);
  EXPECT_EQ(list.count, 0);
}

TEST(IndexList, FlipWindingTurnsWholePrimitivesOfTheNextChain) {
  const struct {
    ePrimitiveKind kind;
    std::vector<int> before, after;
  } cases[] = {
      {PRIMITIVE_QUADS, {0, 1, 2, 3}, {3, 2, 1, 0}},
      {PRIMITIVE_TRIANGLE_STRIP, {0, 1, 2, 3}, {1, 0, 2, 3}},
      {PRIMITIVE_TRIANGLES, {0, 1, 2, 3, 4, 5}, {1, 0, 2, 4, 3, 5}},
      {PRIMITIVE_LINES, {0, 1, 2, 3}, {0, 1, 2, 3}},
      // Tails short of a whole primitive stay as they are.
      {PRIMITIVE_TRIANGLES, {0, 1, 2, 3, 4}, {1, 0, 2, 3, 4}},
      {PRIMITIVE_QUADS, {0, 1, 2, 3, 4, 5}, {3, 2, 1, 0, 4, 5}},
      {PRIMITIVE_TRIANGLE_STRIP, {5}, {5}},
  };
  for (const auto& c : cases) {
    CIndexList list;
    Fill(list, c.kind, c.before);
    list.FlipWinding();
    EXPECT_EQ(Indices(list), c.after) << "kind " << c.kind << ", " << c.before.size();
  }

  // The walk goes down the next-chain and stops at the first list without indices.
  CIndexList head;
  Fill(head, PRIMITIVE_TRIANGLES, {0, 1, 2});
  head.next = new CIndexList;
  Fill(*head.next, PRIMITIVE_TRIANGLES, {3, 4, 5});
  head.next->next = new CIndexList;  // a vertex range
  head.next->next->next = new CIndexList;
  Fill(*head.next->next->next, PRIMITIVE_TRIANGLES, {6, 7, 8});
  head.FlipWinding();
  EXPECT_EQ(Indices(*head.next), (std::vector<int>{4, 3, 5}));
  EXPECT_EQ(Indices(*head.next->next->next), (std::vector<int>{6, 7, 8}));
}

TEST(IndexList, BuildFlippedSwapsEachWholeTriangleAndKeepsTheTail) {
  CIndexList list;
  Fill(list, PRIMITIVE_TRIANGLES, {0, 1, 2, 3, 4, 5, 6});
  list.BuildFlipped();
  ASSERT_NE(list.flippedIndices, nullptr);
  EXPECT_EQ(Indices(list, list.flippedIndices), (std::vector<int>{1, 0, 2, 4, 3, 5, 6}));
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "the original stays";
}

TEST(IndexList, CountPrimitivesPerKindOverTheContinuationChain) {
  const struct {
    ePrimitiveKind kind;
    int count, primitives;
  } cases[] = {
      {PRIMITIVE_TRIANGLES, 9, 3},      {PRIMITIVE_QUADS, 10, 5},
      {PRIMITIVE_TRIANGLE_STRIP, 6, 4}, {PRIMITIVE_LINES, 10, 5},
      {PRIMITIVE_LINE_STRIP, 10, 9},    {PRIMITIVE_LINE_LOOP, 10, 10},
      {PRIMITIVE_QUAD_STRIP, 8, 6},
  };
  for (const auto& c : cases) {
    CIndexList list;
    list.kind = c.kind;
    list.count = c.count;  // a vertex range
    EXPECT_EQ(list.CountPrimitives(), c.primitives) << "kind " << c.kind;
  }
  CIndexList chain;
  chain.kind = PRIMITIVE_LINE_STRIP;
  chain.count = 10;
  chain.continuation = new CIndexList;
  chain.continuation->kind = PRIMITIVE_QUADS;
  chain.continuation->count = 10;
  EXPECT_EQ(chain.CountPrimitives(), 14);
}

TEST(IndexList, GetTriangleWalksTheContinuationChain) {
  CIndexList first;
  Fill(first, PRIMITIVE_TRIANGLES, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  first.continuation = new CIndexList;
  Fill(*first.continuation, PRIMITIVE_TRIANGLES, {20, 21, 22, 23, 24, 25, 26, 27, 28});

  int triangle[3] = {};
  ASSERT_TRUE(first.GetTriangle(5, triangle));
  EXPECT_EQ(std::vector<int>(triangle, triangle + 3), (std::vector<int>{23, 24, 25}));
  ASSERT_TRUE(first.GetTriangle(3, triangle));
  EXPECT_EQ(triangle[0], 9);
  EXPECT_FALSE(first.GetTriangle(7, triangle)) << "past the chain's end";

  // A vertex range gives the vertex numbers; a list of another kind ends the search.
  CIndexList range;
  range.count = 6;
  ASSERT_TRUE(range.GetTriangle(1, triangle));
  EXPECT_EQ(std::vector<int>(triangle, triangle + 3), (std::vector<int>{3, 4, 5}));
  range.continuation = new CIndexList;
  range.continuation->kind = PRIMITIVE_QUADS;
  range.continuation->count = 12;
  EXPECT_FALSE(range.GetTriangle(2, triangle));
}

TEST(IndexList, SetRangeAndRemapStayInsideTheCallersTable) {
  const uint32_t table[5] = {0x10000 + 7, 8, 9, 10, 11};
  CIndexList list;
  EXPECT_EQ(Printed([&] { list.SetRange(1, 4, table, 5); }), "");
  EXPECT_EQ(Indices(list), (std::vector<int>{8, 9, 10}));
  list.SetRange(0, 2, table, 5);
  EXPECT_EQ(Indices(list), (std::vector<int>{7, 8})) << "the low 16 bits";

  for (int start : {3, -1}) {
    const int end = start + 3;  // (3, 6) ends one past the table
    EXPECT_NE(Printed([&] { list.SetRange(start, end, table, 5); }).find("Index list"),
              std::string::npos);
    EXPECT_EQ(Indices(list), (std::vector<int>{7, 8})) << "refused, unchanged";
  }

  Fill(list, PRIMITIVE_TRIANGLES, {4, 0, 2});
  EXPECT_EQ(Printed([&] { list.Remap(table, 5); }), "");
  EXPECT_EQ(Indices(list), (std::vector<int>{11, 7, 9}));
  // Only the last index lies outside (one past the table's end): nothing is remapped.
  Fill(list, PRIMITIVE_TRIANGLES, {1, 2, 5});
  EXPECT_NE(Printed([&] { list.Remap(table, 5); }).find("Index list"), std::string::npos);
  EXPECT_EQ(Indices(list), (std::vector<int>{1, 2, 5}));

  list.SetRange(3, 3, table, 5);
  EXPECT_EQ(list.indices, nullptr);
  EXPECT_EQ(list.count, 0);
}

TEST(IndexList, ASharedListFreesNothingOfTheOwner) {
  CIndexList owner;
  Fill(owner, PRIMITIVE_TRIANGLES, {0, 1, 2});
  owner.BuildFlipped();
  {
    CIndexList* sharer = new CIndexList;
    Fill(*sharer, PRIMITIVE_QUADS, {5, 6, 7, 8});  // its own array goes when it starts sharing
    sharer->ShareFrom(owner, true);
    EXPECT_TRUE(sharer->shared);
    EXPECT_EQ(sharer->kind, PRIMITIVE_TRIANGLES);
    EXPECT_EQ(Indices(*sharer), (std::vector<int>{1, 0, 2}));
    sharer->BuildFlipped();  // would replace an array that is not its own
    delete sharer;
  }
  // Under AddressSanitizer, a freed array would fail these reads and the owner's destructor.
  EXPECT_EQ(Indices(owner), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Indices(owner, owner.flippedIndices), (std::vector<int>{1, 0, 2}));

  // A shared list given arrays of its own owns them from then on (the leak check sees them).
  CIndexList sharer;
  sharer.ShareFrom(owner, false);
  sharer.Allocate(2);
  EXPECT_FALSE(sharer.shared);
  EXPECT_EQ(owner.indices[0], 0);
}

TEST(IndexList, ClearForgetsPooledArraysWithoutFreeingThem) {
  uint16_t pool[3] = {1, 2, 3};
  CIndexList list;
  list.indices = pool;
  list.count = 3;
  list.Clear();
  EXPECT_EQ(list.indices, nullptr);
  EXPECT_EQ(list.count, 0);
}

}  // namespace
