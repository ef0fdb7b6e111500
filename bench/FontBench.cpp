// Fonts: measuring a text of 1,000 characters against summing the same glyph advances from a
// plain array, and loading DejaVu Sans at 13 pixels (rendering, packing and kerning every glyph).
// Printing counts its allocations: there are none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QuietConsole.h"
#include "render/Font.h"

namespace {

std::vector<uint8_t> ReadDejaVuSans() {
  std::vector<uint8_t> bytes;
  if (std::FILE* file = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb")) {
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(file);
  }
  return bytes;
}

// A thousand characters of a sentence of ordinary text.
std::u16string Text() {
  const std::u16string sentence = u"The ferryman waits by the river, counting the tolls of the day. ";
  std::u16string text;
  while (text.size() < 1000) text += sentence;
  text.resize(1000);
  return text;
}

struct sLoadedFont {
  CFont Font;
  bool Loaded = false;
  sLoadedFont() {
    CQuietConsole quiet;
    const std::vector<uint8_t> bytes = ReadDejaVuSans();
    Loaded = !bytes.empty() && Font.LoadFromMemory(bytes.data(), bytes.size(), 13);
  }
};

// The font both measurements use, loaded once; null (the benchmark skipped) without the file.
const CFont* FontOrSkip(benchmark::State& state) {
  static sLoadedFont font;
  if (font.Loaded) return &font.Font;
  state.SkipWithError("DejaVu Sans is missing");
  return nullptr;
}

void MeasureText(benchmark::State& state) {
  const CFont* font = FontOrSkip(state);
  if (!font) return;
  const std::u16string text = Text();
  long allocations = 0;
  for (auto _ : state) {
    const long before = BenchAllocations();
    float x = 0, y = 0;
    font->Print(text.c_str(), text.size(), x, y, false, nullptr, false);
    allocations += BenchAllocations() - before;
    benchmark::DoNotOptimize(x);
  }
  state.counters["allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("printing allocated");
  state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}

// The baseline: the advances of the same characters, looked up in an array by code.
void SumAdvances(benchmark::State& state) {
  const CFont* font = FontOrSkip(state);
  if (!font) return;
  const std::u16string text = Text();
  std::vector<float> advances(0x10000, 0.0f);
  for (int c = 0; c < 0x10000; ++c) {
    const int glyph = font->GlyphOf(char16_t(c));
    if (glyph >= 0) advances[size_t(c)] = float(font->Glyphs[size_t(glyph)].Advance) / 64;
  }
  for (auto _ : state) {
    float x = 0;
    for (char16_t c : text) x += advances[c];
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}

void LoadDejaVuSans13(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ReadDejaVuSans();
  if (bytes.empty()) {
    state.SkipWithError("DejaVu Sans is missing");
    return;
  }
  CQuietConsole quiet;
  CFont font;
  for (auto _ : state) {
    font.LoadFromMemory(bytes.data(), bytes.size(), 13);
    benchmark::DoNotOptimize(font.Glyphs.size());
  }
  state.counters["glyphs"] = double(font.Glyphs.size());
  state.counters["kerning_pairs"] = double(font.KerningPairs.size());
}

}  // namespace

BENCHMARK(MeasureText);
BENCHMARK(SumAdvances);
BENCHMARK(LoadDejaVuSans13)->Unit(benchmark::kMillisecond);
