/*
 * Turns shader text into CMaterialShader objects and finds them by name. LoadAll picks the files,
 * ParseFile opens and closes one, and Parse walks its tokens as a state machine that is outside,
 * in a shader or in a layer. The Classify methods give words the codes Parse branches on, and many
 * command values are those codes less an offset, so the word tables, the WORD_ codes and the
 * values derived from them must keep the same order. A shader joins the library at its closing
 * brace, so an error drops the unfinished one and keeps those before it.
 */
#include "render/ShaderLibrary.h"

#include <algorithm>
#include <cstring>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "render/WaveFunction.h"

CShaderLibrary gShaderLibrary;

namespace {

// The position in this table decides the code: entry i gets TOKEN_FIRST_WORD + i, so a new word
// must be placed here and among the WORD_ codes alike. "tex" is entry 9 and has code 37.
const char* const kKeywords[] = {
    "shader",        "layer",          "twosided",         "nodepthwrite",
    "nocolorwrite",  "alphatest",      "blendfunc",        "rgbgen",
    "rgbmod",        "tex",            "tcgen",            "tcmodscroll",
    "tcmodrotate",   "tcmodstretch",   "replace",          "modulate",
    "add",           "add_signed",     "add4",             "add4_signed",
    "interpolate",   "replace_alpha",  "modulate_alpha",   "add_alpha",
    "add_signed_alpha", "add4_alpha",  "add4_signed_alpha", "interpolate_alpha",
    "detail"};

// Entry i has code 58 + i. The parser tests ranges of these codes, so the waves, operands and
// blend factors must stay together. "zero" is entry 21, code 79, and serves both as a blend factor
// and as a combiner source.
const char* const kValueWords[] = {
    "$object",  "$lightmap",  "$environment", "$material",        "const",
    "linear",   "sin",        "triangle",     "square",           "saw",
    "inversesaw", "random",   "texture",      "constant",         "primary",
    "previous", "color",      "alpha",        "one_minus_color",  "one_minus_alpha",
    "one",      "zero",       "src_color",    "one_minus_src_color", "dst_color",
    "one_minus_dst_color",    "src_alpha",    "one_minus_src_alpha"};

constexpr int kFirstValueWord = WORD_OBJECT;
constexpr int kFirstCombinerWord = WORD_REPLACE;
constexpr int kCombinerKindOffset = WORD_REPLACE - PASS_REPLACE;

bool IsCombinerWord(int code) { return code >= kFirstCombinerWord && code <= WORD_INTERPOLATE_ALPHA; }

bool HasShaderExtension(const std::string& name) {
  static const char kExtension[] = ".matsh";
  const size_t length = sizeof kExtension - 1;
  return name.size() > length &&
         EqualsNoCase(std::string_view(name).substr(name.size() - length), kExtension);
}

// Characters compare as unsigned, and a name that is the start of another comes first. The order
// matters in LoadAll, where the first file to define a shader name keeps it.
bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = AsciiLower(a[i]);
    const char y = AsciiLower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// "tex" of a file: registered as an object texture, loaded and bound with its pixels freed.
int32_t LoadLayerTexture(const std::string& fileName) {
  // Without a texture manager the name is 0; an index outside the slots gives -1.
  if (!gTextureManager) return 0;
  const int slot = gTextureManager->Register(fileName.c_str(), TEXTURE_OBJECT);
  const int index = gTextureManager->Load(slot, 0);
  int32_t name = -1;
  if (index >= 0 && index < int(gTextureManager->Slots.size()))
    name = int32_t(gTextureManager->Slots[size_t(index)].Bind(true));
  gTextureManager->ReportSourceFile(slot);
  return name;
}

// The word code of "$material", "$lightmap" or "$environment" spelt exactly so (case aside); 0
// for any other name.
int RunTimeTextureWord(const std::string& name) {
  // "$object" is left out, since Parse accepts it after tcgen but not after tex.
  for (int code : {int(WORD_MATERIAL), int(WORD_LIGHTMAP), int(WORD_ENVIRONMENT)})
    if (EqualsNoCase(name, kValueWords[code - kFirstValueWord])) return code;
  return 0;
}

}  // namespace

CShaderLibrary::~CShaderLibrary() { Shaders.clear(); }

bool CShaderLibrary::ClassifyPrimary(sTextToken& token) {
  for (int i = 0; i < int(sizeof kValueWords / sizeof *kValueWords); ++i) {
    if (TokenIs(token, kValueWords[i])) {
      token.code = kFirstValueWord + i;
      return true;
    }
  }
  return false;
}

bool CShaderLibrary::ClassifySecondary(sTextToken& token) {
  if (token.code != TOKEN_NAME) return false;
  for (int i = 0; i < int(sizeof kKeywords / sizeof *kKeywords); ++i) {
    if (TokenIs(token, kKeywords[i])) {
      token.code = TOKEN_FIRST_WORD + i;
      return true;
    }
  }
  return false;
}

// The parsed archive paths must go too, or LoadAll would skip those files and leave the library
// empty in archive mode.
void CShaderLibrary::Clear() {
  Shaders.clear();
  ParsedArchiveFiles.clear();
}

// The pointer stays good while other shaders are added, as the vector holds them through
// unique_ptr. It ends with Clear, which LoadAll calls in folder mode.
CMaterialShader* CShaderLibrary::FindShader(const char* name) const {
  if (!name) return nullptr;
  for (const auto& shader : Shaders)
    if (EqualsNoCase(shader->name, name)) return shader.get();
  return nullptr;
}

void CShaderLibrary::LoadAll() {
  if (IsPakGameMode()) {
    // Start-up and every scene load ask for the library: a file of the archive is parsed once,
    // or its shaders would be refused as duplicates of themselves.
    const std::string root = gFileSystem.GetDataRoot();
    for (int i = 0; i < gGlobalsPak.GetEntryCount(); ++i) {
      const char* entry = gGlobalsPak.GetEntryName(i);
      if (!entry || !HasShaderExtension(entry)) continue;
      // A backslash is put in unless one side already brings a separator: "data" and "a.matsh"
      // give "data\a.matsh", and an empty root leaves the entry as it is.
      const bool separated = root.empty() || root.back() == '\\' || root.back() == '/' ||
                             entry[0] == '\\' || entry[0] == '/';
      const std::string path = root + (separated ? "" : "\\") + entry;
      if (std::find(ParsedArchiveFiles.begin(), ParsedArchiveFiles.end(), path) !=
          ParsedArchiveFiles.end())
        continue;
      // The path is noted before the parse, so a file with an error is not tried again on the next
      // call either.
      ParsedArchiveFiles.push_back(path);
      ParseFile(path.c_str());
    }
    return;
  }
  Clear();
  const std::string folder = gMainFeel ? gMainFeel->GetGlobalsDirectory() : "globals";
  const std::string real = Sys_ResolvePath(folder);
  std::vector<std::string> names;
  if (real.empty() || !Sys_ListFolder(real, &names)) return;
  std::sort(names.begin(), names.end(), LessNoCase);
  for (const std::string& name : names)
    if (HasShaderExtension(name)) ParseFile((folder + "\\" + name).c_str());
}

// Close runs whether or not Parse succeeded. A file that cannot be opened returns false and leaves
// LastResult as it was.
bool CShaderLibrary::ParseFile(const char* path) {
  if (!CTextParser::Open(path)) {
    CConsole::print(1, "Cannot open material shader file %s", path ? path : "");
    return false;
  }
  DistReportAddFile(path);
  const bool result = Parse();
  Close();
  return result;
}

// Stops at the first token that is not a number, a line end included, so the numbers must stand on
// one line. That token is used up.
bool CShaderLibrary::ReadNumbers(float* out, int count) {
  for (int i = 0; i < count; ++i) {
    const sTextToken token = NextToken();
    if (token.code != TOKEN_NUMBER) return false;
    out[i] = token.value;
  }
  return true;
}

// The kind is the word's distance from "const" and sets how many numbers follow: one for const,
// two for linear, three for the rest. "sin 0 1 2" has code 64, so the kind is 2 and three numbers
// are read.
bool CShaderLibrary::ReadWave(sWaveParams& wave) {
  const sTextToken word = NextToken();
  if (word.code < WORD_CONST || word.code > WORD_RANDOM) return false;
  wave.kind = word.code - WORD_CONST;
  const int count = wave.kind == WAVE_CONST ? 1 : wave.kind == WAVE_LINEAR ? 2 : 3;
  return ReadNumbers(wave.numbers, count);
}

// The word is followed by pairs of source and operand, as many as CombinerArgumentCount gives. The
// pair "previous one_minus_alpha" stores ARG_PREVIOUS and 77 - 74 = 3. An operand is read after
// "zero" too, so leaving it out there is an error.
bool CShaderLibrary::ParseCombiner(const sTextToken& operation, sPassCommand& command) {
  command.kind = operation.code - kCombinerKindOffset;
  const int count = CombinerArgumentCount(command.kind);
  for (int i = 0; i < count; ++i) {
    const sTextToken source = NextToken();
    switch (source.code) {
      case WORD_TEXTURE: command.sources[i] = ARG_TEXTURE; break;
      case WORD_TEXTURE + 1: command.sources[i] = ARG_CONSTANT; break;
      case WORD_TEXTURE + 2: command.sources[i] = ARG_PRIMARY; break;
      case WORD_TEXTURE + 3: command.sources[i] = ARG_PREVIOUS; break;
      case WORD_ZERO: command.sources[i] = ARG_ZERO; break;
      default: return false;
    }
    const sTextToken operand = NextToken();
    if (operand.code < WORD_COLOR || operand.code > WORD_COLOR + 3) return false;
    command.operands[i] = operand.code - WORD_COLOR;
  }
  return true;
}

// One pass of the loop takes the token that starts an item and reads that item's arguments itself.
// Errors leave the loop by break and are reported together after it.
bool CShaderLibrary::Parse() {
  enum { OUTSIDE = 0, IN_SHADER = 1, IN_LAYER = 2 };
  int state = OUTSIDE;
  int expected = 0;
  std::unique_ptr<CMaterialShader> shader;
  CMaterialShader::Layer layer;
  bool failed = false;
  bool printed = false;  // whether the failing token's line was printed
  sTextToken bad;
  // Words outside any shader: a file of them alone is no shader file.
  int stray = 0, strayLine = 0, defined = 0;
  std::string strayWord;
  // An error shown with a token's line: an item where it is not accepted, or what it reads.
  auto refuse = [&](const sTextToken& shown) {
    bad = shown;
    failed = printed = true;
  };

  for (;;) {
    const sTextToken token = NextToken();
    if (token.code == TOKEN_END_OF_FILE) break;
    if (token.code == TOKEN_END_OF_LINE) continue;
    // After a shader name or the word layer, the next token other than a line end must be the
    // opening brace, so the brace may stand on a line of its own.
    if (expected != 0) {
      if (token.code != expected) {
        refuse(token);
        break;
      }
      expected = 0;
      continue;
    }
    sPassCommand command;
    const int code = token.code;
    if (code == WORD_SHADER) {
      if (state != OUTSIDE) {
        refuse(token);
        break;
      }
      sTextToken name = NextToken();
      if (name.code != TOKEN_NAME) {
        refuse(name);
        break;
      }
      const std::string text = CopyTokenText(name);
      if (int(text.size()) > CMaterialShader::kMaxNameLength) {
        name.code = TOKEN_TOO_LONG_NAME;
        refuse(name);
        break;
      }
      if (FindShader(text.c_str())) {
        name.code = TOKEN_SHADER_EXISTS;
        refuse(name);
        break;
      }
      shader = std::make_unique<CMaterialShader>();
      std::snprintf(shader->name, sizeof shader->name, "%s", text.c_str());
      state = IN_SHADER;
      expected = TOKEN_OPEN_BRACE;
    } else if (code == WORD_LAYER) {
      if (state != IN_SHADER) {
        refuse(token);
        break;
      }
      layer.clear();
      state = IN_LAYER;
      expected = TOKEN_OPEN_BRACE;
    } else if (code == TOKEN_CLOSE_BRACE) {
      if (state == IN_SHADER) {
        Shaders.push_back(std::move(shader));
        ++defined;
        state = OUTSIDE;
      } else if (state == IN_LAYER) {
        shader->layers.push_back(std::move(layer));
        // A moved-from layer has unspecified content, so it is emptied before the next use.
        layer.clear();
        state = IN_SHADER;
      } else {
        refuse(token);
        break;
      }
    } else if (code >= WORD_TWOSIDED && code <= WORD_BLENDFUNC) {
      if (state != IN_SHADER) {
        refuse(token);
        break;
      }
      command.kind = code == WORD_TWOSIDED       ? PASS_TWOSIDED
                     : code == WORD_NODEPTHWRITE ? PASS_NODEPTHWRITE
                     : code == WORD_NOCOLORWRITE ? PASS_NOCOLORWRITE
                     : code == WORD_ALPHATEST    ? PASS_ALPHATEST
                                                 : PASS_BLENDFUNC;
      if (code == WORD_BLENDFUNC) {
        for (int i = 0; i < 2; ++i) {
          const sTextToken factor = NextToken();
          if (factor.code < WORD_ONE || factor.code > WORD_ONE_MINUS_SRC_ALPHA) {
            failed = true;
            break;
          }
          // "src_alpha one_minus_src_alpha" becomes 84 - 78 = 6 and 85 - 78 = 7.
          command.blend[i] = factor.code - WORD_ONE;
        }
        // The break above leaves just the inner loop, so the outer one is left here.
        if (failed) break;
      }
      shader->commands.push_back(command);
    } else if (code == WORD_RGBGEN || code == WORD_RGBMOD) {
      // Both words may stand in the shader or in a layer, and in either place the command goes to
      // the shader's own list.
      if (state == OUTSIDE) {
        refuse(token);
        break;
      }
      if (code == WORD_RGBGEN) {
        command.kind = PASS_RGBGEN;
        if (!ReadNumbers(command.color, 4)) {
          refuse(token);
          break;
        }
      } else {
        command.kind = PASS_RGBMOD;
        if (!ReadWave(command.waves[0])) {
          failed = true;
          break;
        }
      }
      shader->commands.push_back(command);
    } else if ((code >= WORD_TEX && code <= WORD_TCMODSTRETCH) || IsCombinerWord(code) ||
               code == WORD_DETAIL) {
      if (state != IN_LAYER) {
        refuse(token);
        break;
      }
      if (code == WORD_TEX) {
        command.kind = PASS_TEX;
        sTextToken source = NextToken();
        const std::string fileName = source.code == TOKEN_STRING ? CopyStringContent(source) : "";
        // A run-time texture's word in quotes names no file: looking it up could only find the
        // dummy, so the word stands for its texture as it would unquoted.
        const int runTime = RunTimeTextureWord(fileName);
        if (runTime != 0) {
          CConsole::print(1,
                          "Shader %s: the file name \"%s\" is taken as the run-time texture %s; "
                          "write it without quotes",
                          shader ? shader->name : "", fileName.c_str(),
                          kValueWords[runTime - kFirstValueWord]);
          source.code = runTime;
        }
        // A file gets its GL name now, at parse time; for the others textureSource merely records
        // which texture is meant.
        if (source.code == TOKEN_STRING) {
          command.textureSource = TEX_FILE;
          command.glName = LoadLayerTexture(fileName);
        } else if (source.code == WORD_MATERIAL) {
          command.textureSource = TEX_MATERIAL;
        } else if (source.code == WORD_LIGHTMAP) {
          command.textureSource = TEX_LIGHTMAP;
        } else if (source.code == WORD_ENVIRONMENT) {
          command.textureSource = TEX_ENVIRONMENT;
        } else {
          refuse(token);
          break;
        }
      } else if (code == WORD_TCGEN) {
        command.kind = PASS_TCGEN;
        const sTextToken source = NextToken();
        if (source.code < WORD_OBJECT || source.code > WORD_ENVIRONMENT) {
          refuse(token);
          break;
        }
        command.texgen = source.code - WORD_OBJECT;
      } else if (code == WORD_DETAIL) {
        command.kind = PASS_DETAIL;
      } else if (IsCombinerWord(code)) {
        if (!ParseCombiner(token, command)) {
          failed = true;
          break;
        }
      } else {
        command.kind = code == WORD_TCMODSCROLL   ? PASS_TCMOD_SCROLL
                       : code == WORD_TCMODROTATE ? PASS_TCMOD_ROTATE
                                                  : PASS_TCMOD_STRETCH;
        const int waves = code == WORD_TCMODROTATE ? 1 : 2;
        for (int i = 0; i < waves && !failed; ++i) failed = !ReadWave(command.waves[i]);
        if (failed) break;
      }
      layer.push_back(command);
    } else if (state == OUTSIDE && stray++ == 0) {
      // The condition above counts the stray words, and the first is kept for the message: three
      // of them print the first and "2 more words".
      strayWord = CopyTokenText(token);
      strayLine = Line;
    }
    // Anything else inside a shader (a name, a number, a string where none is expected) is
    // passed over.
  }

  // A file that ends inside a shader or layer has failed still false, so the state is tested as
  // well; it then gets the summary lines without a token line.
  if (!failed && state == OUTSIDE) {
    if (stray > 0 && defined == 0) {
      CConsole::print(1, "Error: material shader file %s(%d): '%s' and %d more words outside any "
                         "shader, and no shader; the file is damaged.", Path, strayLine,
                      strayWord.c_str(), stray - 1);
      LastResult = false;
      return false;
    }
    if (stray > 0)
      CConsole::print(2, "Warning: material shader file %s(%d): '%s' and %d more words outside "
                         "any shader; skipped.", Path, strayLine, strayWord.c_str(), stray - 1);
    LastResult = true;
    return true;
  }
  if (printed) PrintTokenError(bad);
  CConsole::print(1, "Error in shader definition");
  if (shader) CConsole::print(1, "Shader name: %s", shader->name);
  LastResult = false;
  return false;
}

// Kept with the texture manager, defined here beside the library whose names it looks up.
std::string CTextureManager::GetTextureShader(int slot) const {
  if (slot < 0 || slot >= int(Slots.size())) return "";
  const CTextureSlot& texture = Slots[size_t(slot)];
  // A name set on the slot is returned without asking whether the library has it, unlike the two
  // derived names below.
  if (!texture.TextureShader.empty()) return texture.TextureShader;
  std::string name = texture.FileName;
  // The name is cut at the first ".tga" and its separators become underscores, so
  // "walls/brick.tga" looks for "tshd_walls_brick". Writing the bound as i + 4 keeps names shorter
  // than four characters from wrapping an unsigned difference.
  for (size_t i = 0; i + 4 <= name.size(); ++i) {
    if (EqualsNoCase(std::string_view(name).substr(i, 4), ".tga")) {
      name.resize(i);
      break;
    }
  }
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  std::string shader = "tshd_" + name;
  if (gShaderLibrary.FindShader(shader.c_str())) return shader;
  // The material's name is the fallback, so one shader can serve several textures of the same
  // material.
  const int material = texture.Material;
  if (material >= 0 && material < gMaterialManager.Records.count) {
    shader = std::string("tshd_") + gMaterialManager.Records[material].Name;
    if (gShaderLibrary.FindShader(shader.c_str())) return shader;
  }
  return "";
}
