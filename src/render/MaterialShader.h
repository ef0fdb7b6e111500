// Material shaders: a named, multi-layer description of how a surface is drawn, read from the
// ".matsh" files of the globals folder (CShaderLibrary). Apply turns one into the render shaders
// the render queue draws: the shader's flags, blending and colour on the render shader, and one
// texture stage per layer with its texture, coordinates, animated transforms and combiner.
#pragma once

#include <cstdint>
#include <vector>

class CIndexList;
class CRenderShader;

// Command kinds.
enum ePassCommand : int {
  PASS_TEX = 1,
  PASS_RGBGEN = 2,
  PASS_RGBMOD = 3,
  PASS_TCGEN = 4,
  PASS_TCMOD_SCROLL = 5,
  PASS_TCMOD_ROTATE = 6,
  PASS_TCMOD_STRETCH = 7,
  PASS_REPLACE = 8,  // the combiners, 8 to 21, in the order of their keywords
  PASS_MODULATE = 9,
  PASS_ADD = 10,
  PASS_ADD_SIGNED = 11,
  PASS_ADD4 = 12,
  PASS_ADD4_SIGNED = 13,
  PASS_INTERPOLATE = 14,
  PASS_REPLACE_ALPHA = 15,
  PASS_MODULATE_ALPHA = 16,
  PASS_ADD_ALPHA = 17,
  PASS_ADD_SIGNED_ALPHA = 18,
  PASS_ADD4_ALPHA = 19,
  PASS_ADD4_SIGNED_ALPHA = 20,
  PASS_INTERPOLATE_ALPHA = 21,
  PASS_BLENDFUNC = 22,
  PASS_TWOSIDED = 23,
  PASS_NOCOLORWRITE = 24,
  PASS_NODEPTHWRITE = 25,
  PASS_ALPHATEST = 26,
  PASS_DETAIL = 27,
};

// Texture sources of "tex".
enum : int { TEX_FILE = 0, TEX_MATERIAL = 1, TEX_LIGHTMAP = 2, TEX_ENVIRONMENT = 3 };
// Combiner argument sources and operands as the file numbers them.
enum : int { ARG_TEXTURE = 0, ARG_CONSTANT = 1, ARG_PRIMARY = 2, ARG_PREVIOUS = 3, ARG_ZERO = 4,
             ARG_NONE = 8 };
enum : int { OPERAND_COLOR = 0, OPERAND_ALPHA = 1, OPERAND_ONE_MINUS_COLOR = 2,
             OPERAND_ONE_MINUS_ALPHA = 3 };

// A wave as written: its kind (eWaveKind) and up to three numbers.
struct sWaveParams {
  int32_t kind = 0;
  float numbers[3] = {0, 0, 0};
};

// One command of a shader or layer.
struct sPassCommand {
  int32_t kind = 0;
  int32_t sources[4] = {ARG_NONE, ARG_NONE, ARG_NONE, ARG_NONE};
  int32_t operands[4] = {0, 0, 0, 0};
  int32_t textureSource = TEX_FILE;  // "tex"
  int32_t glName = 0;                // "tex" of a file: the GL name got at parse time
  int32_t texgen = 0;                // "tcgen": 0 "$object", 1 "$lightmap", 2 "$environment"
  int32_t blend[2] = {0, 0};         // "blendfunc": source and destination factor numbers
  float color[4] = {0, 0, 0, 0};     // "rgbgen"
  sWaveParams waves[2];              // "rgbmod", "tcmod..."
};

// The combiner arguments each operation takes (0 for a command that is no combiner).
int CombinerArgumentCount(int kind);

class CMaterialShader {
 public:
  enum : int { kNameSize = 48, kMaxNameLength = 44 };
  using Layer = std::vector<sPassCommand>;

  CMaterialShader() = default;
  CMaterialShader(const CMaterialShader&) = default;  // both command levels copied
  CMaterialShader& operator=(const CMaterialShader&) = default;

  // Some layer holds a command of that kind.
  bool HasLayerCommand(int kind) const;
  // Deletes every layer holding a command of that kind; how many went.
  int RemoveLayersWithCommand(int kind);

  // The render shader to queue for the geometry (which may carry an alternate holding the detail
  // layers); the three textures are GL names for "$material", "$lightmap" and "$environment".
  static CRenderShader* Apply(const CMaterialShader& shader, CIndexList* geometry,
                              unsigned materialTexture, unsigned lightmapTexture,
                              unsigned environmentTexture);
  static void BuildRenderShader(CRenderShader& renderShader, const CMaterialShader& shader,
                                unsigned materialTexture, unsigned lightmapTexture,
                                unsigned environmentTexture);

  char name[kNameSize] = "";
  std::vector<sPassCommand> commands;
  std::vector<Layer> layers;
};
