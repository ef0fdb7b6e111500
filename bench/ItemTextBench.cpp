// The text form is on the load path of every scene, template and settings file: the cost of
// writing a block of field lines and of reading it back into an item, for the test item with one
// field of every type, the character template (the largest table, with its animation grid) and
// the billboard object (whose embedded record's fields stand among its own).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/TextReader.h"
#include "properties/CategoryTable.h"
#include "properties/Item.h"
#include "support/TestItems.h"
#include "visuals/BillboardObject.h"
#include "characters/BaseCharacterTemplate.h"

using namespace test_support;

namespace {

void Build() {
  BuildTestSchemas();
  // The character template's grid takes its size from the category rows.
  if (gCategoryTable.RowCount == 0) gCategoryTable.FillDefaultRows();
}

void Fill(CTestItem& item) {
  item.Count = 42;
  std::snprintf(item.Name, sizeof item.Name, "%s", "Crate_of_the_ferry12");
  item.Speed = 3.25f;
  item.Position = {4000.125f, 12.5f, -3999.75f, 1};
  item.Hidden = 1;
  item.Mask = 7;
  item.Factors.data[0] = 0.5f;
  item.Script = "gObjectManager:OnUse(self)";
  item.Animations.MakeCell(1, 2).Add(3);
  item.Record.Depth = 2;
}

void Fill(CBaseCharacterTemplate& character) {
  std::snprintf(character.Name, sizeof character.Name, "%s", "Ferryman");
  character.Carried_items = "Oar,1;Lantern,1";
  character.Walk_speed = 45.5f;
  // A few clips in the grid, as a character with two weapons has them.
  for (int row : {0, 3})
    for (int column = 0; column < 20; ++column) character.AnimationTypes.MakeCell(row, column).Add(column);
}

void Fill(CBillboardObject& billboard) {
  std::snprintf(billboard.Name, sizeof billboard.Name, "%s", "Torch_glow3");
  billboard.Position.Set(4010.5f, 3.25f, 3990, 1);
  billboard.billboardSystem.Texture_file = "fx\\glow.tga";
  billboard.billboardSystem.Size = 2.5f;
}

template <typename T>
void BM_WriteFields(benchmark::State& state) {
  Build();
  T item;
  Fill(item);
  std::string text;
  for (auto _ : state) {
    text.clear();
    item.GetSchema()->WriteFields(&item, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK_TEMPLATE(BM_WriteFields, CTestItem);
BENCHMARK_TEMPLATE(BM_WriteFields, CBaseCharacterTemplate);
BENCHMARK_TEMPLATE(BM_WriteFields, CBillboardObject);

template <typename T>
void BM_ReadFields(benchmark::State& state) {
  Build();
  T item;
  Fill(item);
  std::string text;
  item.GetSchema()->WriteFields(&item, text);
  text += "end-variables\n";
  for (auto _ : state) {
    T read;
    CTextReader reader(text);
    CPropertySchema::ReadFields(&read, reader);
    benchmark::DoNotOptimize(&read);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK_TEMPLATE(BM_ReadFields, CTestItem);
BENCHMARK_TEMPLATE(BM_ReadFields, CBaseCharacterTemplate);
BENCHMARK_TEMPLATE(BM_ReadFields, CBillboardObject);

}  // namespace
