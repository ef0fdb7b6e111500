// The text form is on the load path of every scene, template and settings file: the cost of
// writing a block of field lines and of reading it back into an item.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/TextReader.h"
#include "properties/Item.h"
#include "support/TestItems.h"

using namespace test_support;

namespace {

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

void BM_WriteFields(benchmark::State& state) {
  BuildTestSchemas();
  CTestItem item;
  Fill(item);
  std::string text;
  for (auto _ : state) {
    text.clear();
    item.GetSchema()->WriteFields(&item, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WriteFields);

void BM_ReadFields(benchmark::State& state) {
  BuildTestSchemas();
  CTestItem item;
  Fill(item);
  std::string text;
  item.GetSchema()->WriteFields(&item, text);
  text += "end-variables\n";
  for (auto _ : state) {
    CTestItem read;
    CTextReader reader(text);
    CPropertySchema::ReadFields(&read, reader);
    benchmark::DoNotOptimize(read.Count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadFields);

}  // namespace
