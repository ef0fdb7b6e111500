// The scene text ("scene.sce") both ways: read into plain records, one line of the text (with
// the block it opens) at a time, and written from records. What a record means for the world is
// the scene loader's business; here only the text is known.
//
// The blocks an object, a camera or the settings read their variables from are kept as text, so
// that the item reads them later through the same tokenizer: a block is the lines up to the first
// line that begins with "end-variables", a field's value being the rest of its line.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CTextReader;

// A "using-template" line. A damaged one (its numbers or its stamp unreadable) names no template
// to load; it still counts as a template line.
struct sSceneTemplate {
  std::string Name;
  int Type = 0;
  int Version = 0;
  std::string LastModified;  // "-" (or empty, written as "-") for none
  bool Damaged = false;
  bool operator==(const sSceneTemplate& o) const {
    return Name == o.Name && Type == o.Type && Version == o.Version &&
           LastModified == o.LastModified && Damaged == o.Damaged;
  }
};

// The terrain's texture list: its count as written and the names that follow it.
struct sSceneTerrain {
  std::string Count;
  std::vector<std::string> Names;
  bool operator==(const sSceneTerrain& o) const { return Count == o.Count && Names == o.Names; }
};

struct sSceneLayer {
  std::string Name;  // an empty name is written as "-"
  int Hidden = 0;
  int Frozen = 0;
  bool operator==(const sSceneLayer& o) const {
    return Name == o.Name && Hidden == o.Hidden && Frozen == o.Frozen;
  }
};

// A line of an object block, in the order of the block: the template the next objects are made
// of, a parent (one object made per line) or the variables.
enum eSceneObjectLine { SOL_TEMPLATE, SOL_PARENT, SOL_VARIABLES };
struct sSceneObjectLine {
  eSceneObjectLine Kind = SOL_VARIABLES;
  std::string Text;  // the template's name, or the variables
  int Parent = 0;
  bool operator==(const sSceneObjectLine& o) const {
    return Kind == o.Kind && Text == o.Text && Parent == o.Parent;
  }
};

struct sSceneObject {
  int ID = 0;
  std::vector<sSceneObjectLine> Lines;
  bool operator==(const sSceneObject& o) const { return ID == o.ID && Lines == o.Lines; }
};

struct sSceneCamera {
  int Row = 0;
  int Column = 0;
  int Kind = 0;
  std::string Variables;
  bool operator==(const sSceneCamera& o) const {
    return Row == o.Row && Column == o.Column && Kind == o.Kind && Variables == o.Variables;
  }
};

// One record of the text, in the order of the text.
enum eSceneRecord {
  SR_COMMENT,           // Text: the rest of a ";" line
  SR_SCENE_ID,          // Text
  SR_OBJECT_COUNT,      // Number
  SR_TEMPLATE_COUNT,    // Number
  SR_FORMAT_VERSION,    // Number
  SR_TERRAIN,           // Terrain
  SR_TEMPLATE,          // Template
  SR_OBJECT,            // Number: the id of the block that begins
  SR_OBJECT_LINE,       // ObjectLine, a line of the block begun last
  SR_FREE_SPACE_MAP,    // the scene has a free-space map
  SR_SETTINGS,          // Text: the settings sections, up to the word that ends them
  SR_LAYER,             // Layer
  SR_CAMERA,            // Camera
};
struct sSceneRecord {
  eSceneRecord Kind = SR_COMMENT;
  std::string Text;
  int Number = 0;
  sSceneTemplate Template;
  sSceneTerrain Terrain;
  sSceneObjectLine ObjectLine;
  sSceneLayer Layer;
  sSceneCamera Camera;
};

// A whole scene text, its records gathered by kind. Of the lines that say one thing (the id,
// the counts, the terrain, the settings) the last one read counts.
struct sSceneRecords {
  std::vector<std::string> Comments;
  std::optional<std::string> SceneID;
  std::optional<int> ObjectCount;
  std::optional<int> FormatVersion;
  std::optional<int> TemplateCount;
  std::vector<sSceneTemplate> Templates;
  std::optional<sSceneTerrain> Terrain;
  bool FreeSpaceMapDefined = false;
  std::vector<sSceneLayer> Layers;
  std::vector<sSceneObject> Objects;
  std::vector<sSceneCamera> Cameras;
  std::optional<std::string> Settings;
  bool operator==(const sSceneRecords& o) const {
    return Comments == o.Comments && SceneID == o.SceneID && ObjectCount == o.ObjectCount &&
           FormatVersion == o.FormatVersion && TemplateCount == o.TemplateCount &&
           Templates == o.Templates && Terrain == o.Terrain &&
           FreeSpaceMapDefined == o.FreeSpaceMapDefined && Layers == o.Layers &&
           Objects == o.Objects && Cameras == o.Cameras && Settings == o.Settings;
  }
};

class CSceneText {
 public:
  explicit CSceneText(CTextReader& reader) : Reader(reader) {}

  // The first word must be "scene".
  bool ReadHeader();
  // The next record; false at the end of the text. A line that cannot be read is reported on
  // the console and skipped.
  bool Next(sSceneRecord& record);

  // A whole text: false, with nothing gathered, when it is not a scene text.
  static bool Read(CTextReader& reader, sSceneRecords& records);

  // The text of the records, in the order the scene is built in: header, templates, terrain,
  // layers, objects, cameras, settings.
  static std::string Write(const sSceneRecords& records);
  // The pieces the writer is made of, for texts that hold objects alone.
  static void AppendObject(std::string& text, const sSceneObject& object);
  // The terrain's texture list as the terrain reads it.
  static std::string TerrainText(const sSceneTerrain& terrain);

 private:
  bool ReadTemplate(sSceneRecord& record);
  void ReadTerrain(sSceneTerrain& terrain);
  void ReadSettings(std::string& text);

  CTextReader& Reader;
  bool InObject = false;  // the object keywords read as such only inside a block
};

// A number line that cannot be read is skipped whole with an error, so nothing unset is used.
void SkipRestOfLine(CTextReader& reader);
bool ReadNumbers(CTextReader& reader, const char* keyword, int* values, int count);
