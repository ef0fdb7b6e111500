#include "world/scene/SceneText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Console.h"
#include "core/TextReader.h"
#include "terrain/TerrainSectionKeywords.h"

namespace {

constexpr size_t kWordSize = 256;
constexpr size_t kLayerNameSize = 1024;
constexpr size_t kSkippedLine = 255;
// The terrain reads its texture count as a word of this size; the count is read here as it is
// read there, so that both agree on how many name lines follow.
constexpr size_t kTerrainCountSize = 64;

// A word read may be empty (it began with a zero), and a layer may have no name: such a word is
// written as "-", so that it stays a word.
const char* Word(const std::string& word) { return word.empty() ? "-" : word.c_str(); }

bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Takes the blanks before the next word, line ends included, and gives them back.
std::string TakeBlanks(CTextReader& reader) {
  std::string blanks;
  for (int c = reader.PeekChar(); IsBlank(c); c = reader.PeekChar()) {
    blanks += char(c);
    reader.SkipChar();
  }
  return blanks;
}

// What follows a block's keyword on its line is the block's first line when it holds a word; a
// rest of blanks is no line of the block.
void SkipBlanksOfLine(CTextReader& reader) {
  for (int c = reader.PeekChar(); IsBlank(c); c = reader.PeekChar()) {
    reader.SkipChar();
    if (c == '\n') return;
  }
}

// The next word whole, zeros and all, where ReadWord would keep a bounded C string.
bool TakeWord(CTextReader& reader, std::string& word) {
  word.clear();
  for (int c = reader.PeekChar(); c >= 0 && !IsBlank(c); c = reader.PeekChar()) {
    word += char(c);
    reader.SkipChar();
  }
  return !word.empty();
}

// Appends the lines of a variables block up to the line that begins with "end-variables" (that
// word taken, the rest of its line left to the scene); true when that line was found. The lines
// are kept byte for byte, so that the item reads its words as it would have read them here; the
// closing word is recognised as the item's reader recognises it, as a C string of a word it does
// not cut.
bool ReadVariableLines(CTextReader& reader, std::string& text) {
  std::string word, rest;
  for (;;) {
    const std::string blanks = TakeBlanks(reader);
    if (!TakeWord(reader, word)) return false;
    if (word.size() < kWordSize && std::strcmp(word.c_str(), "end-variables") == 0) return true;
    reader.ReadRestOfLine(rest, std::string::npos);
    text += blanks;
    text += word;
    text += rest;
    text += '\n';
  }
}

// "%d" of the whole next word; false (and nothing set) for a missing word or one that is not
// wholly a number in the int range.
bool ReadNumber(CTextReader& reader, int& value) {
  char word[kWordSize];
  if (!reader.ReadWord(word, sizeof word)) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
    return false;
  value = int(number);
  return true;
}

}  // namespace

void SkipRestOfLine(CTextReader& reader) {
  std::string rest;
  reader.ReadRestOfLine(rest, kSkippedLine);
}

bool ReadNumbers(CTextReader& reader, const char* keyword, int* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!ReadNumber(reader, values[i])) {
      CConsole::print(1, "Error: scene line '%s' has no valid number; line skipped.", keyword);
      SkipRestOfLine(reader);
      return false;
    }
  }
  return true;
}

bool CSceneText::ReadHeader() {
  char word[kWordSize];
  return Reader.ReadWord(word, sizeof word) && std::strcmp(word, "scene") == 0;
}

bool CSceneText::Next(sSceneRecord& record) {
  char word[kWordSize];
  while (Reader.ReadWord(word, sizeof word)) {
    if (std::strcmp(word, ";") == 0) {
      InObject = false;
      record.Kind = SR_COMMENT;
      Reader.ReadRestOfLine(record.Text, kSkippedLine);
      // A line cut short may end in carriage returns, which a line written from it would lose.
      while (!record.Text.empty() && record.Text.back() == '\r') record.Text.pop_back();
      return true;
    }
    if (std::strcmp(word, "scene-id") == 0) {
      char id[kWordSize];
      if (!Reader.ReadWord(id, sizeof id)) continue;
      record.Kind = SR_SCENE_ID;
      record.Text = id;
      return true;
    }
    if (std::strcmp(word, "object-count") == 0 || std::strcmp(word, "template-count") == 0 ||
        std::strcmp(word, "Format-version") == 0) {
      if (!ReadNumbers(Reader, word, &record.Number, 1)) continue;
      record.Kind = word[0] == 'o' ? SR_OBJECT_COUNT
                    : word[0] == 't' ? SR_TEMPLATE_COUNT
                                     : SR_FORMAT_VERSION;
      return true;
    }
    if (std::strcmp(word, "terrain") == 0) {
      record.Kind = SR_TERRAIN;
      ReadTerrain(record.Terrain);
      return true;
    }
    if (std::strcmp(word, "using-template") == 0) {
      InObject = false;
      return ReadTemplate(record);
    }
    if (std::strcmp(word, "object") == 0) {
      InObject = ReadNumbers(Reader, word, &record.Number, 1);
      if (!InObject) continue;
      record.Kind = SR_OBJECT;
      return true;
    }
    if (std::strcmp(word, "Freespace-map-defined") == 0) {
      record.Kind = SR_FREE_SPACE_MAP;
      return true;
    }
    if (InObject && std::strcmp(word, "based-on-template") == 0) {
      if (!Reader.ReadWord(word, sizeof word)) continue;
      record.Kind = SR_OBJECT_LINE;
      record.ObjectLine = {SOL_TEMPLATE, word, 0};
      return true;
    }
    if (InObject && std::strcmp(word, "parent") == 0) {
      int parent = 0;
      if (!ReadNumbers(Reader, word, &parent, 1)) continue;
      record.Kind = SR_OBJECT_LINE;
      record.ObjectLine = {SOL_PARENT, std::string(), parent};
      return true;
    }
    if (InObject && std::strcmp(word, "variables") == 0) {
      record.Kind = SR_OBJECT_LINE;
      record.ObjectLine.Kind = SOL_VARIABLES;
      record.ObjectLine.Parent = 0;
      record.ObjectLine.Text.clear();
      SkipBlanksOfLine(Reader);
      ReadVariableLines(Reader, record.ObjectLine.Text);
      return true;
    }
    if (std::strcmp(word, "settings") == 0) {
      record.Kind = SR_SETTINGS;
      ReadSettings(record.Text);
      return true;
    }
    if (std::strcmp(word, "layer") == 0) {
      char name[kLayerNameSize];
      int flags[2];
      if (!Reader.ReadWord(name, sizeof name)) continue;
      if (!ReadNumbers(Reader, word, flags, 2)) continue;
      record.Kind = SR_LAYER;
      record.Layer = {name, flags[0], flags[1]};
      return true;
    }
    if (std::strcmp(word, "cameras") == 0 || std::strcmp(word, "end-cameras") == 0) continue;
    if (std::strcmp(word, "camera") == 0) {
      int numbers[3];
      if (!ReadNumbers(Reader, word, numbers, 3)) continue;
      record.Kind = SR_CAMERA;
      sSceneCamera& camera = record.Camera;
      camera.Row = numbers[0];
      camera.Column = numbers[1];
      camera.Kind = numbers[2];
      camera.Variables.clear();
      SkipBlanksOfLine(Reader);
      ReadVariableLines(Reader, camera.Variables);
      return true;
    }
    SkipRestOfLine(Reader);
  }
  return false;
}

bool CSceneText::ReadTemplate(sSceneRecord& record) {
  record.Kind = SR_TEMPLATE;
  sSceneTemplate& t = record.Template;
  t = sSceneTemplate();
  t.Damaged = true;
  char name[kWordSize], stamp[kWordSize];
  int numbers[2];
  if (!Reader.ReadWord(name, sizeof name)) return true;
  t.Name = name;
  if (!ReadNumbers(Reader, "using-template", numbers, 2)) return true;
  if (!Reader.ReadWord(stamp, sizeof stamp)) return true;
  t.Type = numbers[0];
  t.Version = numbers[1];
  t.LastModified = stamp;
  t.Damaged = false;
  return true;
}

void CSceneText::ReadTerrain(sSceneTerrain& terrain) {
  terrain.Count.clear();
  terrain.Names.clear();
  char word[kTerrainCountSize];
  long count = 0;
  if (Reader.ReadWord(word, sizeof word)) {
    terrain.Count = word;
    char* end = nullptr;
    errno = 0;
    count = std::strtol(word, &end, 10);
    // The terrain reports such a count when it reads the list.
    if (end == word || *end != '\0' || errno == ERANGE || count < 0) count = 0;
  }
  std::string name;
  for (long i = 0; i < count; ++i) {
    TakeBlanks(Reader);
    // A count larger than the names: the lines after the list are the scene's, and the terrain
    // refuses a list with fewer names than its count.
    if (AtTerrainSectionKeyword(Reader) || !Reader.ReadRestOfLine(name, std::string::npos))
      break;
    terrain.Names.push_back(name);
  }
}

// The sections as the settings read them: each begins with its "Name" line; the first other word
// ends them and is taken.
void CSceneText::ReadSettings(std::string& text) {
  text.clear();
  SkipBlanksOfLine(Reader);
  char word[kWordSize];
  std::string rest;
  for (;;) {
    const std::string blanks = TakeBlanks(Reader);
    bool cut = false;
    if (!Reader.ReadWord(word, sizeof word, &cut)) return;
    text += blanks;
    if (cut || std::strcmp(word, "Name") != 0) return;
    Reader.ReadRestOfLine(rest, std::string::npos);
    text += "Name";
    text += rest;
    text += '\n';
    // A section cut by the end of the text reads as one closed there.
    const bool closed = ReadVariableLines(Reader, text);
    text += "end-variables";
    if (!closed) return;
  }
}

bool CSceneText::Read(CTextReader& reader, sSceneRecords& records) {
  records = sSceneRecords();
  CSceneText scene(reader);
  if (!scene.ReadHeader()) return false;
  sSceneRecord r;
  while (scene.Next(r)) {
    switch (r.Kind) {
      case SR_COMMENT: records.Comments.push_back(r.Text); break;
      case SR_SCENE_ID: records.SceneID = r.Text; break;
      case SR_OBJECT_COUNT: records.ObjectCount = r.Number; break;
      case SR_TEMPLATE_COUNT: records.TemplateCount = r.Number; break;
      case SR_FORMAT_VERSION: records.FormatVersion = r.Number; break;
      case SR_TERRAIN: records.Terrain = r.Terrain; break;
      case SR_TEMPLATE: records.Templates.push_back(r.Template); break;
      case SR_OBJECT: records.Objects.push_back({r.Number, {}}); break;
      case SR_OBJECT_LINE:
        // Object lines come only after an "object" line.
        if (!records.Objects.empty()) records.Objects.back().Lines.push_back(r.ObjectLine);
        break;
      case SR_FREE_SPACE_MAP: records.FreeSpaceMapDefined = true; break;
      case SR_SETTINGS: records.Settings = r.Text; break;
      case SR_LAYER: records.Layers.push_back(r.Layer); break;
      case SR_CAMERA: records.Cameras.push_back(r.Camera); break;
    }
  }
  return true;
}

std::string CSceneText::TerrainText(const sSceneTerrain& terrain) {
  std::string text = "\t" + (terrain.Count.empty() ? std::string("0") : terrain.Count) + "\n";
  for (const std::string& name : terrain.Names) text += "\t" + name + "\n";
  return text;
}

void CSceneText::AppendObject(std::string& text, const sSceneObject& object) {
  char line[80];
  snprintf(line, sizeof line, "object %d\n", object.ID);
  text += line;
  for (const sSceneObjectLine& l : object.Lines) {
    switch (l.Kind) {
      case SOL_TEMPLATE: text += std::string("  based-on-template ") + Word(l.Text) + "\n"; break;
      case SOL_PARENT:
        snprintf(line, sizeof line, "  parent %d\n", l.Parent);
        text += line;
        break;
      case SOL_VARIABLES: text += "  variables\n" + l.Text + "  end-variables\n"; break;
    }
  }
}

std::string CSceneText::Write(const sSceneRecords& records) {
  std::string text = "scene\n";
  char line[1200];
  for (const std::string& comment : records.Comments) text += ";" + comment + "\n";
  if (records.SceneID) text += std::string("scene-id ") + Word(*records.SceneID) + "\n";
  auto number = [&](const char* format, const std::optional<int>& value) {
    if (!value) return;
    snprintf(line, sizeof line, format, *value);
    text += line;
  };
  number("object-count %d\n", records.ObjectCount);
  number("Format-version %d\n", records.FormatVersion);
  number("template-count %d\n", records.TemplateCount);
  for (const sSceneTemplate& t : records.Templates) {
    if (t.Damaged) continue;
    snprintf(line, sizeof line, "using-template %s %d %d %s\n", Word(t.Name), t.Type, t.Version,
             Word(t.LastModified));
    text += line;
  }
  if (records.Terrain) {
    // The count written is the names': one that promised more would take the lines after them.
    sSceneTerrain terrain = *records.Terrain;
    terrain.Count = std::to_string(terrain.Names.size());
    text += "terrain\n" + TerrainText(terrain) + "end-terrain\n";
  }
  if (records.FreeSpaceMapDefined) text += "Freespace-map-defined\n";
  for (const sSceneLayer& layer : records.Layers) {
    snprintf(line, sizeof line, "layer %.1023s %d %d\n", Word(layer.Name), layer.Hidden,
             layer.Frozen);
    text += line;
  }
  for (const sSceneObject& object : records.Objects) AppendObject(text, object);
  text += "\n\ncameras\n";
  for (const sSceneCamera& camera : records.Cameras) {
    snprintf(line, sizeof line, "   camera %d %d %d\n", camera.Row, camera.Column, camera.Kind);
    text += line;
    text += camera.Variables;
    text += "end-variables\n";
  }
  text += "end-cameras\n";
  if (records.Settings) {
    text += "settings\n" + *records.Settings;
    // The word that ends the sections stands on a line of its own.
    if (!records.Settings->empty() && records.Settings->back() != '\n') text += "\n";
    text += "end-settings\n";
  }
  return text;
}
