// The material shader library: every ".matsh" file of the globals folder (of the globals archive
// in the game's start mode) parsed into named material shaders, handed out by name without
// regard to case. A malformed file loses the shader it was defining and the rest of that file,
// never the program: the token's line goes to standard output, two summary lines to the console.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/MaterialShader.h"
#include "render/TextParser.h"

// Keyword codes (28 to 56) and value-word codes (58 to 85).
enum : int {
  WORD_SHADER = 28,
  WORD_LAYER = 29,
  WORD_TWOSIDED = 30,
  WORD_NODEPTHWRITE = 31,
  WORD_NOCOLORWRITE = 32,
  WORD_ALPHATEST = 33,
  WORD_BLENDFUNC = 34,
  WORD_RGBGEN = 35,
  WORD_RGBMOD = 36,
  WORD_TEX = 37,
  WORD_TCGEN = 38,
  WORD_TCMODSCROLL = 39,
  WORD_TCMODROTATE = 40,
  WORD_TCMODSTRETCH = 41,
  WORD_REPLACE = 42,  // the combiners, 42 to 55
  WORD_INTERPOLATE_ALPHA = 55,
  WORD_DETAIL = 56,
  WORD_OBJECT = 58,
  WORD_LIGHTMAP = 59,
  WORD_ENVIRONMENT = 60,
  WORD_MATERIAL = 61,
  WORD_CONST = 62,  // the waves, 62 to 69
  WORD_RANDOM = 69,
  WORD_TEXTURE = 70,  // the argument sources 70 to 73, and "zero"
  WORD_COLOR = 74,    // the operands, 74 to 77
  WORD_ONE = 78,      // the blend factors, 78 to 85
  WORD_ZERO = 79,
  WORD_ONE_MINUS_SRC_ALPHA = 85,
};

class CShaderLibrary : public CTextParser {
 public:
  CShaderLibrary() = default;
  ~CShaderLibrary() override;

  // Every ".matsh" file: from the globals archive in the game's start mode (a file parsed before
  // is not parsed again), else from the globals folder in name order, the library emptied first.
  void LoadAll();
  // Opens, reports, parses and closes one file; false when it cannot be opened or had an error.
  bool ParseFile(const char* path);
  // Parses the open text into the library; false when an error ended the parse.
  bool Parse();
  CMaterialShader* FindShader(const char* name) const;
  virtual void Clear();

  int GetShaderCount() const { return int(Shaders.size()); }
  CMaterialShader* FindShaderAt(int index) const {
    return index >= 0 && index < GetShaderCount() ? Shaders[size_t(index)].get() : nullptr;
  }
  bool GetLastResult() const { return LastResult; }

 protected:
  bool ClassifyPrimary(sTextToken& token) override;
  bool ClassifySecondary(sTextToken& token) override;

 private:
  bool ReadWave(sWaveParams& wave);
  bool ReadNumbers(float* out, int count);
  bool ParseCombiner(const sTextToken& operation, sPassCommand& command);

  std::vector<std::unique_ptr<CMaterialShader>> Shaders;
  std::vector<std::string> ParsedArchiveFiles;
  bool LastResult = true;
};

extern CShaderLibrary gShaderLibrary;
