// Writes the demo's dotXSI models and animations into a data folder:
//   dunvarrow_xsi <data folder>
// - templates/objects: box models of the village's pieces (house walls and roofs, the jetty on
//   its posts, the raft, the chest and its items, the door, the lift, and the cottage with its
//   two levels of detail "cottage.0.xsi" and "cottage.1.xsi", and the Toll House's hall: its
//   floor, back wall with a window, side wall and counter; a single crossbow bolt, which flies
//   when the bolts are shot, and the toll collector's curved banana), one mesh of textured
//   boxes each, a triangle list per material; the house wall and the hall's floor and walls
//   have their boxes' faces cut into a grid of quads, so that moving lights show on them; the
//   jetty also as a hierarchical mesh in the model text form ("jetty.mesh"), which its template
//   uses;
// - templates/characters/humanoid.xsi: a humanoid of boxes on the game's rig ("MDL-being", the
//   upper body below "MDL-body_up", the legs below "MDL-body_down", the eyes, eyelids and jaws
//   on the head, the hand and weapon mount nodes), one skinned mesh whose boxes are enveloped
//   by their bones, and a material library naming its textures; beside it "humanoid.dlg.xsi",
//   the same humanoid with a face (eyes, eyelids, lips and jaw on their bones) for dialogs;
// - animations: "idle", "walk" and "wave" on that rig, each twice with the same keys: as
//   SI_TransformAnimation groups in a version-350 file ("<name>.xsi") and as one curve per axis
//   directly inside the models of a version-300 file ("<name>_axes.xsi"). Both count in frames
//   at 30 frames a second. The movement clips the characters' grids name ("run", "sneak",
//   "squat", "jump", "fall", "ladder", "pickup", "press", "hit", "death") in the first layout
//   only. Beside them the moving pieces' own animations on their one node:
//   "door_open" and "door_close" swing the door about its hinge, "lift_rise" and "lift_lower"
//   carry the lift up to the upper floor and down; and "dialog_bones", the two keys of the
//   face's bones that the dialogs blend between.
// The engine converts them to its binary caches itself.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float kFrameRate = 30;

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", double(value));
  return text;
}

// The text of a file with the indentation of its nesting.
class CXsiText {
 public:
  CXsiText& Line(const std::string& line) {
    text += std::string(size_t(depth) * 2, ' ') + line + "\n";
    return *this;
  }
  CXsiText& Open(const std::string& line) {
    Line(line + " {");
    ++depth;
    return *this;
  }
  CXsiText& Close() {
    --depth;
    return Line("}");
  }
  CXsiText& Numbers(const std::vector<float>& values) {
    std::string line;
    for (float v : values) line += Number(v) + ",";
    return Line(line);
  }
  std::string text;
  int depth = 0;
};

struct sBox {
  float min[3];
  float max[3];
};

struct sLibraryMaterial {
  const char* name;
  float colour[3];
  const char* texture;  // empty for none
};

void Header(CXsiText& out, int version, const std::string& scene, int lastFrame) {
  out.Line("xsi 0" + std::to_string(version) + "txt 0032").Line("");
  out.Open("SI_FileInfo")
      .Line("\"ferrymans_toll\",")
      .Line("\"dunvarrow\",")
      .Line("\"generated\",")
      .Line("\"dunvarrow_xsi\",")
      .Close();
  out.Open("SI_Scene " + scene)
      .Line("\"FRAMES\",")
      .Numbers({1, float(lastFrame), kFrameRate})
      .Close();
  out.Open("SI_CoordinateSystem coord").Line("1, 0, 1, 0, 2, 5,").Close();
  out.Open("SI_Angle").Line("0,").Close();
}

void Library(CXsiText& out, const std::string& scene, const std::vector<sLibraryMaterial>& list) {
  out.Open("SI_MaterialLibrary MATLIB-" + scene).Line(std::to_string(list.size()) + ",");
  for (const sLibraryMaterial& m : list) {
    out.Open(std::string("SI_Material ") + m.name)
        .Numbers({m.colour[0], m.colour[1], m.colour[2], 1})
        .Numbers({20})
        .Numbers({0.1f, 0.1f, 0.1f})
        .Numbers({0, 0, 0})
        .Line("2,")
        .Numbers({m.colour[0] * 0.3f, m.colour[1] * 0.3f, m.colour[2] * 0.3f});
    if (m.texture[0]) {
      out.Open("SI_Texture2D")
          .Line(std::string("\"") + m.texture + "\",")
          .Line("4,")
          .Line("64, 64,")
          .Line("0, 63, 0, 63,")
          .Line("0,")
          .Line("1, 1,")
          .Line("0, 0,")
          .Line("1.0, 0.0, 0.0, 0.0,")
          .Close();
    }
    out.Close();
  }
  out.Close();
}

// The corners of a face in counter-clockwise order seen from outside; corner i of a box is
// (x, y, z) = (bit 0, bit 1, bit 2) of i.
const int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                          {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
const float kFaceNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

struct sMeshList {
  std::string material;
  std::vector<int> boxes;  // indices into the mesh's boxes
};

// The corner of a box by its number (see kFaces).
void BoxCorner(const sBox& box, int corner, float (&at)[3]) {
  for (int a = 0; a < 3; ++a) at[a] = corner & (1 << a) ? box.max[a] : box.min[a];
}

// The quads a face of a box is cut into along its first (corner 0 to 1) and second (corner 0
// to 3) edge: as many as keep each quad's sides within the step.
void FaceGrid(const sBox& box, int face, float step, int& across, int& up) {
  float c0[3], c1[3], c3[3];
  BoxCorner(box, kFaces[face][0], c0);
  BoxCorner(box, kFaces[face][1], c1);
  BoxCorner(box, kFaces[face][3], c3);
  float first = 0, second = 0;
  for (int a = 0; a < 3; ++a) {
    first += std::fabs(c1[a] - c0[a]);  // the edges lie along the axes
    second += std::fabs(c3[a] - c0[a]);
  }
  across = std::max(1, int(std::ceil(first / step - 1e-3f)));
  up = std::max(1, int(std::ceil(second / step - 1e-3f)));
}

// One mesh of boxes whose faces are cut into quads no longer than the step a side: a light the
// engine adds per vertex (a torch, a bolt flying by) then shows where it falls on a large face,
// not only at its far corners. Each face keeps its texture stretched over it whole, as an uncut
// box's face does.
void GridMesh(CXsiText& out, const std::string& name, const std::vector<sBox>& boxes,
              const std::vector<sMeshList>& lists, float step) {
  out.Open("SI_Mesh MSH-" + name);
  // The grid points of every face of every box, in order; the first point's number per face.
  std::vector<std::vector<float>> points, coordinates;
  std::vector<std::array<int, 6>> firstPoint(boxes.size());
  for (size_t b = 0; b < boxes.size(); ++b) {
    for (int f = 0; f < 6; ++f) {
      firstPoint[b][size_t(f)] = int(points.size());
      int across, up;
      FaceGrid(boxes[b], f, step, across, up);
      float c0[3], c1[3], c3[3];
      BoxCorner(boxes[b], kFaces[f][0], c0);
      BoxCorner(boxes[b], kFaces[f][1], c1);
      BoxCorner(boxes[b], kFaces[f][3], c3);
      for (int j = 0; j <= up; ++j) {
        for (int i = 0; i <= across; ++i) {
          const float u = float(i) / float(across), v = float(j) / float(up);
          std::vector<float> p(3);
          for (int a = 0; a < 3; ++a)
            p[size_t(a)] = c0[a] + u * (c1[a] - c0[a]) + v * (c3[a] - c0[a]);
          points.push_back(p);
          coordinates.push_back({u, v});
        }
      }
    }
  }
  out.Open("SI_Shape SHP-" + name).Line("3,").Line("\"ORDERED\",");
  out.Line(std::to_string(points.size()) + ",").Line("\"POSITION\",");
  for (const auto& p : points) out.Numbers(p);
  out.Line("6,").Line("\"NORMAL\",");
  for (const auto& n : kFaceNormals) out.Numbers({n[0], n[1], n[2]});
  out.Line(std::to_string(coordinates.size()) + ",").Line("\"TEX_COORD_UV\",");
  for (const auto& c : coordinates) out.Numbers(c);
  out.Close();
  for (const sMeshList& list : lists) {
    std::string positions, normals;
    size_t count = 0;
    for (int box : list.boxes) {
      for (int f = 0; f < 6; ++f) {
        int across, up;
        FaceGrid(boxes[size_t(box)], f, step, across, up);
        const int first = firstPoint[size_t(box)][size_t(f)];
        for (int j = 0; j < up; ++j) {
          for (int i = 0; i < across; ++i) {
            // The quad's corners in the face's own order, split along the same diagonal.
            const int quad[4] = {first + j * (across + 1) + i, first + j * (across + 1) + i + 1,
                                 first + (j + 1) * (across + 1) + i + 1,
                                 first + (j + 1) * (across + 1) + i};
            for (int corner : {0, 1, 2, 0, 2, 3}) {
              positions += std::to_string(quad[corner]) + ",";
              normals += std::to_string(f) + ",";
            }
            count += 2;
          }
        }
      }
    }
    out.Open("SI_TriangleList")
        .Line(std::to_string(count) + ",")
        .Line("\"POSITION|NORMAL|TEX_COORD_UV\",")
        .Line("\"" + list.material + "\",");
    // Each grid point has its texture coordinate under its own number.
    out.Line(positions).Line(normals).Line(positions).Close();
  }
  out.Close();
}

// One mesh of boxes: eight positions per box, the six face normals, the four corners of a
// texture, and one triangle list per material.
void Mesh(CXsiText& out, const std::string& name, const std::vector<sBox>& boxes,
          const std::vector<sMeshList>& lists) {
  out.Open("SI_Mesh MSH-" + name);
  out.Open("SI_Shape SHP-" + name).Line("3,").Line("\"ORDERED\",");
  out.Line(std::to_string(boxes.size() * 8) + ",").Line("\"POSITION\",");
  for (const sBox& box : boxes) {
    for (int i = 0; i < 8; ++i) {
      out.Numbers({i & 1 ? box.max[0] : box.min[0], i & 2 ? box.max[1] : box.min[1],
                   i & 4 ? box.max[2] : box.min[2]});
    }
  }
  out.Line("6,").Line("\"NORMAL\",");
  for (const auto& n : kFaceNormals) out.Numbers({n[0], n[1], n[2]});
  out.Line("4,").Line("\"TEX_COORD_UV\",");
  out.Numbers({0, 0}).Numbers({1, 0}).Numbers({1, 1}).Numbers({0, 1});
  out.Close();
  for (const sMeshList& list : lists) {
    out.Open("SI_TriangleList")
        .Line(std::to_string(list.boxes.size() * 12) + ",")
        .Line("\"POSITION|NORMAL|TEX_COORD_UV\",")
        .Line("\"" + list.material + "\",");
    std::string positions, normals, coordinates;
    for (int box : list.boxes) {
      for (int f = 0; f < 6; ++f) {
        const int* c = kFaces[f];
        for (int corner : {0, 1, 2, 0, 2, 3}) {
          positions += std::to_string(box * 8 + c[corner]) + ",";
          normals += std::to_string(f) + ",";
          coordinates += std::to_string(corner) + ",";
        }
      }
    }
    out.Line(positions).Line(normals).Line(coordinates).Close();
  }
  out.Close();
}

// The static transform of a model, and in version 350 its parent-relative base pose.
void Transforms(CXsiText& out, const std::string& name, const float t[3], bool basePose) {
  out.Open("SI_Transform SRT-" + name)
      .Numbers({1, 1, 1})
      .Numbers({0, 0, 0})
      .Numbers({t[0], t[1], t[2]})
      .Close();
  if (basePose) {
    out.Open("SI_Transform BASEPOSE-" + name)
        .Numbers({1, 1, 1})
        .Numbers({0, 0, 0})
        .Numbers({t[0], t[1], t[2]})
        .Close();
  }
  out.Open("SI_Visibility").Line("1,").Close();
}

bool Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary);
  stream << text;
  stream.close();
  if (!stream) std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
  return bool(stream);
}

// A box standing on the floor: centred on (x, z) in its width and depth, from y up.
sBox Standing(float width, float height, float depth, float x = 0, float y = 0, float z = 0) {
  return {{x - width / 2, y, z - depth / 2}, {x + width / 2, y + height, z + depth / 2}};
}

struct sPiece {
  sBox box;
  sLibraryMaterial material;
};

// The side of the quads that walls and floors lit by moving lights are cut into.
constexpr float kLitGrid = 2;

const sLibraryMaterial kPlanks = {"planks", {0.55f, 0.4f, 0.25f}, "wood.pic"};
const sLibraryMaterial kThatch = {"thatch", {0.7f, 0.6f, 0.3f}, "thatch.pic"};
const sLibraryMaterial kStone = {"stone", {0.6f, 0.6f, 0.58f}, "stone.pic"};

// The village's pieces: boxes in the model's own space, the floor at y 0. The file name differs
// from the model's where a level of detail is named after its main model ("cottage.0.xsi").
// A mount node of a model, at a point of the model's own space.
struct sMountNode {
  const char* name;
  float position[3];
};

struct sObjectModel {
  const char* name;
  const char* file;  // without the extension; null for the model's name
  std::vector<sPiece> pieces;
  std::vector<sMountNode> mounts = {};
  // The longest side of the quads its faces are cut into; 0 leaves each face one quad.
  float grid = 0;
};

// The cottage stands 8 by 8 with walls 10.5 high, its door gap in the front (-z) wall; its
// levels of detail lose the gap and then the roof's overhang. Its walls reach two free-space-map
// cells (5 units each) above the ground's, more than a character steps up, so that the path
// finder leads characters round it.
std::vector<sPiece> Cottage() {
  const float wall = 0.4f, side = 8, height = 10.5f, gap = 1.2f, lintel = 2.2f;
  const float inner = side / 2 - wall / 2;
  const float front = (side - gap) / 2;  // each part of the front wall beside the gap
  return {{Standing(side, height, wall, 0, 0, inner), kPlanks},
          {Standing(wall, height, side, -inner, 0, 0), kPlanks},
          {Standing(wall, height, side, inner, 0, 0), kPlanks},
          {Standing(front, height, wall, -(gap + front) / 2, 0, -inner), kPlanks},
          {Standing(front, height, wall, (gap + front) / 2, 0, -inner), kPlanks},
          {Standing(gap, height - lintel, wall, 0, lintel, -inner), kPlanks},
          {Standing(side + 1, 0.3f, side + 1, 0, height, 0), kThatch}};
}

// The banana the toll collector throws: a row of boxes along x, centred on the origin and bowed
// up at both ends, so that stretched between two hands it hangs in a curve.
std::vector<sPiece> Banana() {
  const sLibraryMaterial peel = {"peel", {0.95f, 0.85f, 0.2f}, "thatch.pic"};
  constexpr int kSegments = 7;
  constexpr float kLength = 1.0f, kBow = 0.18f;
  std::vector<sPiece> pieces;
  for (int i = 0; i < kSegments; ++i) {
    const float x = -kLength / 2 + kLength * (float(i) + 0.5f) / kSegments;
    const float u = 2 * x / kLength;
    const float thickness = 0.12f * (1 - 0.5f * u * u);
    pieces.push_back({Standing(kLength / kSegments + 0.01f, thickness, thickness, x,
                               kBow * u * u - thickness / 2, 0),
                      peel});
  }
  return pieces;
}

std::vector<sObjectModel> ObjectModels() {
  const sLibraryMaterial darkPlanks = {"planks", {0.5f, 0.35f, 0.2f}, "wood.pic"};
  const sLibraryMaterial doorPlanks = {"planks", {0.45f, 0.3f, 0.2f}, "wood.pic"};
  const sLibraryMaterial liftPlanks = {"planks", {0.4f, 0.35f, 0.3f}, "wood.pic"};
  return {
      {"house_wall", nullptr, {{Standing(8, 4, 0.4f), kPlanks}}, {}, kLitGrid},
      {"house_roof", nullptr, {{Standing(9, 0.3f, 9), kThatch}}},
      {"jetty", nullptr,
       {{Standing(3, 0.3f, 12), kPlanks},
        {Standing(0.3f, 1.5f, 0.3f, -1.2f, -1.2f, 5.5f), kPlanks},
        {Standing(0.3f, 1.5f, 0.3f, 1.2f, -1.2f, 5.5f), kPlanks}}},
      // The ferry's deck takes the ferryman and a passenger side by side, its mast at a corner.
      {"raft", nullptr,
       {{Standing(14, 0.4f, 5), kPlanks}, {Standing(0.2f, 1, 0.2f, 6.6f, 0.4f, 2.1f), kPlanks}}},
      {"chest", nullptr,
       {{Standing(1.2f, 0.6f, 0.7f), darkPlanks}, {Standing(1.2f, 0.2f, 0.7f, 0, 0.6f), kThatch}}},
      // The chest's items, lying flat: a sword, a crossbow, its bolts and a potion flask.
      // Its blade's tip and root are the mounts its trail runs between.
      {"sword", nullptr,
       {{Standing(0.9f, 0.04f, 0.08f, 0.2f), kThatch},
        {Standing(0.25f, 0.06f, 0.06f, -0.4f), darkPlanks}},
       {{"czubek", {0.65f, 0.02f, 0}}, {"head", {-0.2f, 0.02f, 0}}}},
      // Its stock's front and back end are the mounts its fire burns between.
      {"crossbow", nullptr,
       {{Standing(0.12f, 0.08f, 0.7f), darkPlanks},
        {Standing(0.7f, 0.05f, 0.06f, 0, 0, 0.3f), kPlanks}},
       {{"czubek", {0, 0.04f, 0.35f}}, {"head", {0, 0.04f, -0.35f}}}},
      {"bolts", nullptr, {{Standing(0.15f, 0.1f, 0.4f), kPlanks}}},
      // One bolt as it flies: a shaft along z with a pale head at its front (+z). It is drawn
      // far larger than the bolts in their case: a bolt of true size is a speck from the
      // player's camera, and the shot must be seen.
      {"bolt", nullptr,
       {{Standing(0.14f, 0.14f, 1.6f, 0, -0.07f), kThatch},
        {Standing(0.26f, 0.26f, 0.3f, 0, -0.13f, 0.95f), {"peel", {0.95f, 0.9f, 0.75f}, "thatch.pic"}}}},
      {"banana", nullptr, Banana()},
      // The toll collector's staff: a shaft held upright with a knob on top, where its arcs and
      // its lightning leave it (the barrel mount) and its trail runs down from.
      {"staff", nullptr,
       {{Standing(0.06f, 1.7f, 0.06f, 0, -0.5f), darkPlanks},
        {Standing(0.14f, 0.14f, 0.14f, 0, 1.2f), kThatch}},
       {{"lufa", {0, 1.34f, 0}}, {"czubek", {0, 1.34f, 0}}, {"head", {0, 0.2f, 0}}}},
      {"potion", nullptr,
       {{Standing(0.2f, 0.25f, 0.2f), kThatch},
        {Standing(0.08f, 0.1f, 0.08f, 0, 0.25f), darkPlanks}}},
      // Hinged at its origin: the leaf stands on +x, so a turn about y swings it open.
      {"door", nullptr, {{{{0, 0, -0.075f}, {1.2f, 2.2f, 0.075f}}, doorPlanks}}},
      {"lift", nullptr, {{Standing(3, 0.3f, 3), liftPlanks}}},
      // The Toll House's hall, 40 wide and 30 deep: its floor, its back wall with the window the
      // evening light comes through (13 to 17 along it, 4 to 8 up) and the stone of the chimney
      // rising through its middle (-3 to 3, flush with the planks: the hall's free space stays
      // as it was), its west wall and the toll collector's counter. Its east side stays open to
      // the stairs and the lift. The floor and the walls are cut into a grid, so that
      // the lamps and a bolt flying by light them where they pass.
      {"hall_floor", nullptr, {{Standing(40, 0.3f, 30, 0, -0.3f), darkPlanks}}, {}, kLitGrid},
      {"hall_back_wall", nullptr,
       {{Standing(17, 20, 0.4f, -11.5f), kPlanks},
        {Standing(6, 20, 0.4f, 0), kStone},
        {Standing(10, 20, 0.4f, 8), kPlanks},
        {Standing(3, 20, 0.4f, 18.5f), kPlanks},
        {Standing(4, 4, 0.4f, 15), kPlanks},
        {Standing(4, 12, 0.4f, 15, 8), kPlanks}},
       {},
       kLitGrid},
      {"hall_side_wall", nullptr, {{Standing(0.4f, 20, 30), kPlanks}}, {}, kLitGrid},
      // The save point's stone, set flush into the hall's floor under it: it takes no lightmap,
      // so the point's own lights show on it.
      {"save_stone", nullptr, {{Standing(2.4f, 0.04f, 2.4f), {"stone", {0.7f, 0.7f, 0.68f}, "thatch.pic"}}}},
      {"toll_counter", nullptr,
       {{Standing(6, 1.1f, 1.2f), darkPlanks}, {Standing(6.4f, 0.1f, 1.6f, 0, 1.1f), kPlanks}}},
      {"cottage", nullptr, Cottage()},
      {"cottage_lod1", "cottage.0",
       {{Standing(8, 4, 8), kPlanks}, {Standing(9, 0.3f, 9, 0, 4), kThatch}}},
      {"cottage_lod2", "cottage.1", {{Standing(8, 4.3f, 8), kPlanks}}},
  };
}

std::string ObjectModel(const sObjectModel& object) {
  CXsiText out;
  Header(out, 350, object.name, 1);
  // One library entry and one triangle list per material, in the order they first appear.
  std::vector<sLibraryMaterial> library;
  std::vector<sMeshList> lists;
  std::vector<sBox> boxes;
  for (const sPiece& piece : object.pieces) {
    size_t m = 0;
    while (m < library.size() && std::string(library[m].name) != piece.material.name) ++m;
    if (m == library.size()) {
      library.push_back(piece.material);
      lists.push_back({piece.material.name, {}});
    }
    lists[m].boxes.push_back(int(boxes.size()));
    boxes.push_back(piece.box);
  }
  Library(out, object.name, library);
  const float origin[3] = {0, 0, 0};
  out.Open(std::string("SI_Model MDL-") + object.name);
  Transforms(out, object.name, origin, true);
  if (object.grid > 0) {
    GridMesh(out, object.name, boxes, lists, object.grid);
  } else {
    Mesh(out, object.name, boxes, lists);
  }
  for (const sMountNode& mount : object.mounts) {
    out.Open(std::string("SI_Model MDL-") + mount.name);
    Transforms(out, mount.name, mount.position, true);
    out.Close();
  }
  out.Close();
  return out.text;
}

// The rig: each node with its parent-relative position; the parts with a box are the skin's.
struct sRigNode {
  const char* name;
  int parent;  // index into the table, -1 for a top-level model
  float position[3];
  bool hasBox;
  sBox box;  // in model space
  const char* material;
};

const sRigNode kRig[] = {
    {"being", -1, {0, 0, 0}, false, {}, nullptr},
    {"body_up", 0, {0, 0.95f, 0}, false, {}, nullptr},
    {"torso", 1, {0, 0, 0}, true, {{-0.25f, 0.95f, -0.12f}, {0.25f, 1.5f, 0.12f}}, "cloth"},
    {"head", 2, {0, 0.6f, 0}, true, {{-0.12f, 1.55f, -0.12f}, {0.12f, 1.85f, 0.12f}}, "skin"},
    {"eye_l", 3, {-0.05f, 0.15f, 0.12f}, false, {}, nullptr},
    {"eye_r", 3, {0.05f, 0.15f, 0.12f}, false, {}, nullptr},
    {"Lpowieka_up", 3, {-0.05f, 0.17f, 0.12f}, false, {}, nullptr},
    {"Rpowieka_up", 3, {0.05f, 0.17f, 0.12f}, false, {}, nullptr},
    {"Lpowieka_down", 3, {-0.05f, 0.13f, 0.12f}, false, {}, nullptr},
    {"Rpowieka_down", 3, {0.05f, 0.13f, 0.12f}, false, {}, nullptr},
    {"Szczeka_up", 3, {0, 0.06f, 0.1f}, false, {}, nullptr},
    {"Szczeka_down", 3, {0, 0.03f, 0.1f}, false, {}, nullptr},
    {"arm_l", 2, {-0.32f, 0.5f, 0}, true, {{-0.4f, 0.85f, -0.06f}, {-0.26f, 1.47f, 0.06f}},
     "skin"},
    {"jnt_dlon_l", 12, {0, -0.6f, 0}, false, {}, nullptr},
    {"arm_r", 2, {0.32f, 0.5f, 0}, true, {{0.26f, 0.85f, -0.06f}, {0.4f, 1.47f, 0.06f}}, "skin"},
    {"weap_mount_r", 14, {0, -0.6f, 0.05f}, false, {}, nullptr},
    {"body_down", 0, {0, 0.95f, 0}, false, {}, nullptr},
    {"leg_l", 16, {-0.12f, 0, 0}, true, {{-0.22f, 0, -0.08f}, {-0.03f, 0.95f, 0.08f}}, "cloth"},
    {"jnt_stopa_l", 17, {0, -0.95f, 0.05f}, false, {}, nullptr},
    {"leg_r", 16, {0.12f, 0, 0}, true, {{0.03f, 0, -0.08f}, {0.22f, 0.95f, 0.08f}}, "cloth"},
    {"jnt_stopa_r", 19, {0, -0.95f, 0.05f}, false, {}, nullptr},
    // The weapon slung on the back, and the origin the animations carry the character by.
    {"weap_mount_b", 2, {0, 0.35f, -0.16f}, false, {}, nullptr},
    {"origin", 0, {0, 0, 0}, false, {}, nullptr},
};
constexpr int kRigSize = int(sizeof kRig / sizeof kRig[0]);

// One animated channel of a rig node: a rotation or translation and its keys.
struct sChannel {
  const char* node;
  bool rotation;
  std::vector<std::vector<float>> keys;  // frame, x, y, z
};

struct sAnimation {
  const char* name;
  int lastFrame;
  std::vector<sChannel> channels;
};

std::vector<sAnimation> Animations() {
  return {
      {"idle", 60,
       {{"torso", true, {{1, 0, 0, 0}, {30, 4, 0, 0}, {60, 0, 0, 0}}},
        {"head", true, {{1, 0, 0, 0}, {20, 0, -12, 0}, {45, 0, 10, 0}, {60, 0, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {30, 0, -0.02f, 0}, {60, 0, 0, 0}}}}},
      {"walk", 30,
       {{"leg_l", true, {{1, 0, 0, 0}, {8, 30, 0, 0}, {15, 0, 0, 0}, {23, -30, 0, 0},
                         {30, 0, 0, 0}}},
        {"leg_r", true, {{1, 0, 0, 0}, {8, -30, 0, 0}, {15, 0, 0, 0}, {23, 30, 0, 0},
                         {30, 0, 0, 0}}},
        {"arm_l", true, {{1, 0, 0, 0}, {8, -25, 0, 0}, {15, 0, 0, 0}, {23, 25, 0, 0},
                         {30, 0, 0, 0}}},
        {"arm_r", true, {{1, 0, 0, 0}, {8, 25, 0, 0}, {15, 0, 0, 0}, {23, -25, 0, 0},
                         {30, 0, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {8, 0, 0.05f, 0}, {15, 0, 0, 0}, {23, 0, 0.05f, 0},
                          {30, 0, 0, 0}}}}},
      {"wave", 45,
       {{"arm_r", true, {{1, 0, 0, 0}, {10, 0, 0, 150}, {20, 0, 0, 120}, {30, 0, 0, 150},
                         {45, 0, 0, 0}}},
        {"head", true, {{1, 0, 0, 0}, {15, 0, 0, 6}, {30, 0, 0, -6}, {45, 0, 0, 0}}}}},
  };
}

// The humanoid's movement clips that the characters' animation grids name, written in the
// version-350 layout only.
std::vector<sAnimation> HumanoidMovements() {
  return {
      {"run", 30,
       {{"leg_l", true, {{1, 0, 0, 0}, {8, 45, 0, 0}, {15, 0, 0, 0}, {22, -45, 0, 0},
                         {30, 0, 0, 0}}},
        {"leg_r", true, {{1, 0, 0, 0}, {8, -45, 0, 0}, {15, 0, 0, 0}, {22, 45, 0, 0},
                         {30, 0, 0, 0}}},
        {"arm_l", true, {{1, 0, 0, 0}, {8, -40, 0, 0}, {15, 0, 0, 0}, {22, 40, 0, 0},
                         {30, 0, 0, 0}}},
        {"arm_r", true, {{1, 0, 0, 0}, {8, 40, 0, 0}, {15, 0, 0, 0}, {22, -40, 0, 0},
                         {30, 0, 0, 0}}},
        {"torso", true, {{1, 10, 0, 0}, {30, 10, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {8, 0, 0.08f, 0}, {15, 0, 0, 0}, {22, 0, 0.08f, 0},
                          {30, 0, 0, 0}}}}},
      {"sneak", 40,
       {{"leg_l", true, {{1, 0, 0, 0}, {10, 20, 0, 0}, {20, 0, 0, 0}, {30, -20, 0, 0},
                         {40, 0, 0, 0}}},
        {"leg_r", true, {{1, 0, 0, 0}, {10, -20, 0, 0}, {20, 0, 0, 0}, {30, 20, 0, 0},
                         {40, 0, 0, 0}}},
        {"torso", true, {{1, 25, 0, 0}, {40, 25, 0, 0}}},
        {"being", false, {{1, 0, -0.15f, 0}, {40, 0, -0.15f, 0}}}}},
      {"squat", 40,
       {{"torso", true, {{1, 15, 0, 0}, {20, 18, 0, 0}, {40, 15, 0, 0}}},
        {"head", true, {{1, -10, 0, 0}, {40, -10, 0, 0}}},
        {"being", false, {{1, 0, -0.45f, 0}, {40, 0, -0.45f, 0}}}}},
      {"jump", 30,
       {{"leg_l", true, {{1, 0, 0, 0}, {15, 40, 0, 0}, {30, 0, 0, 0}}},
        {"leg_r", true, {{1, 0, 0, 0}, {15, 30, 0, 0}, {30, 0, 0, 0}}},
        {"arm_l", true, {{1, 0, 0, 0}, {15, 0, 0, -60}, {30, 0, 0, 0}}},
        {"arm_r", true, {{1, 0, 0, 0}, {15, 0, 0, 60}, {30, 0, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {15, 0, 0.5f, 0}, {30, 0, 0, 0}}}}},
      {"fall", 30,
       {{"arm_l", true, {{1, 0, 0, -120}, {15, 0, 0, -135}, {30, 0, 0, -120}}},
        {"arm_r", true, {{1, 0, 0, 120}, {15, 0, 0, 135}, {30, 0, 0, 120}}},
        {"leg_l", true, {{1, 15, 0, 0}, {15, -10, 0, 0}, {30, 15, 0, 0}}},
        {"leg_r", true, {{1, -10, 0, 0}, {15, 15, 0, 0}, {30, -10, 0, 0}}}}},
      {"ladder", 30,
       {{"arm_l", true, {{1, -150, 0, 0}, {15, -120, 0, 0}, {30, -150, 0, 0}}},
        {"arm_r", true, {{1, -120, 0, 0}, {15, -150, 0, 0}, {30, -120, 0, 0}}},
        {"leg_l", true, {{1, 30, 0, 0}, {15, 0, 0, 0}, {30, 30, 0, 0}}},
        {"leg_r", true, {{1, 0, 0, 0}, {15, 30, 0, 0}, {30, 0, 0, 0}}}}},
      {"pickup", 30,
       {{"torso", true, {{1, 0, 0, 0}, {15, 70, 0, 0}, {30, 0, 0, 0}}},
        {"arm_r", true, {{1, 0, 0, 0}, {15, -60, 0, 0}, {30, 0, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {15, 0, -0.3f, 0}, {30, 0, 0, 0}}}}},
      {"press", 30,
       {{"arm_r", true, {{1, 0, 0, 0}, {15, -90, 0, 0}, {30, 0, 0, 0}}},
        {"torso", true, {{1, 0, 0, 0}, {15, 10, 0, 0}, {30, 0, 0, 0}}}}},
      {"hit", 30,
       {{"torso", true, {{1, 0, 0, 0}, {10, -20, 0, 0}, {30, 0, 0, 0}}},
        {"head", true, {{1, 0, 0, 0}, {10, -15, 0, 0}, {30, 0, 0, 0}}}}},
      {"death", 40,
       {{"being", true, {{1, 0, 0, 0}, {30, -90, 0, 0}, {40, -90, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {30, 0, 0.1f, 0}, {40, 0, 0.1f, 0}}},
        {"arm_l", true, {{1, 0, 0, 0}, {30, 0, 0, -80}, {40, 0, 0, -80}}},
        {"arm_r", true, {{1, 0, 0, 0}, {30, 0, 0, 80}, {40, 0, 0, 80}}}}},
      // The weapon hand's actions: reaching over the shoulder for the weapon and back, a swing
      // from above, a guard with both arms raised, and the reload at the belt.
      {"draw", 30,
       {{"arm_r", true, {{1, 0, 0, 0}, {12, -150, 0, 20}, {30, -40, 0, 0}}},
        {"torso", true, {{1, 0, 0, 0}, {12, 0, -15, 0}, {30, 0, 0, 0}}}}},
      {"hide", 30,
       {{"arm_r", true, {{1, -40, 0, 0}, {18, -150, 0, 20}, {30, 0, 0, 0}}},
        {"torso", true, {{1, 0, 0, 0}, {18, 0, -15, 0}, {30, 0, 0, 0}}}}},
      {"attack", 30,
       {{"arm_r", true, {{1, -40, 0, 0}, {10, -160, 0, 0}, {16, -30, 0, 0}, {30, -40, 0, 0}}},
        {"torso", true, {{1, 0, 0, 0}, {10, 0, -20, 0}, {16, 10, 25, 0}, {30, 0, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {16, 0, 0, 0.1f}, {30, 0, 0, 0}}}}},
      {"block", 30,
       {{"arm_r", true, {{1, 0, 0, 0}, {8, -90, 0, 30}, {22, -90, 0, 30}, {30, 0, 0, 0}}},
        {"arm_l", true, {{1, 0, 0, 0}, {8, -90, 0, -30}, {22, -90, 0, -30}, {30, 0, 0, 0}}},
        {"torso", true, {{1, 0, 0, 0}, {8, -8, 0, 0}, {22, -8, 0, 0}, {30, 0, 0, 0}}}}},
      // A stride forward and up onto a deck, which carries the whole body (and the origin with
      // it) three units ahead and 0.4 up: the character follows it once the stride ends.
      {"step", 30,
       {{"leg_l", true, {{1, 0, 0, 0}, {10, 50, 0, 0}, {20, 10, 0, 0}, {30, 0, 0, 0}}},
        {"leg_r", true, {{1, 0, 0, 0}, {15, -20, 0, 0}, {25, 20, 0, 0}, {30, 0, 0, 0}}},
        {"being", false, {{1, 0, 0, 0}, {10, 0, 0.5f, 1.2f}, {20, 0, 0.5f, 2.4f},
                          {30, 0, 0.4f, 3}}}}},
      {"reload", 30,
       {{"arm_l", true, {{1, 0, 0, 0}, {15, -70, 0, 10}, {30, 0, 0, 0}}},
        {"arm_r", true, {{1, -40, 0, 0}, {15, -60, 0, 20}, {30, -40, 0, 0}}},
        {"head", true, {{1, 0, 0, 0}, {15, 20, 0, 0}, {30, 0, 0, 0}}}}},
  };
}

const sChannel* FindChannel(const sAnimation* animation, const char* node, bool rotation) {
  if (!animation) return nullptr;
  for (const sChannel& channel : animation->channels) {
    if (std::string(channel.node) == node && channel.rotation == rotation) return &channel;
  }
  return nullptr;
}

// The curves of one channel: three one-axis curves, or one XYZ curve.
void Curves(CXsiText& out, const std::string& node, const sChannel& channel, bool perAxis) {
  const std::string group = channel.rotation ? "ROTATION" : "TRANSLATION";
  const std::string model = "\"MDL-" + node + "\",";
  const std::string count = std::to_string(channel.keys.size()) + ",";
  if (perAxis) {
    const char* axes[3] = {"-X", "-Y", "-Z"};
    for (int axis = 0; axis < 3; ++axis) {
      out.Open("SI_FCurve " + node + group + axes[axis])
          .Line(model)
          .Line("\"" + group + axes[axis] + "\",")
          .Line("\"LINEAR\",")
          .Line("1, 0,")
          .Line(count);
      for (const std::vector<float>& key : channel.keys) out.Numbers({key[0], key[1 + axis]});
      out.Close();
    }
    return;
  }
  out.Open("SI_FCurve " + node + group)
      .Line(model)
      .Line("\"" + group + "-XYZ\",")
      .Line("\"LINEAR\",")
      .Line("3, 0,")
      .Line(count);
  for (const std::vector<float>& key : channel.keys) out.Numbers(key);
  out.Close();
}

// The curves of one node's channels in an animation file: per axis in version 300, else grouped
// in one SI_TransformAnimation.
void NodeAnimation(CXsiText& out, const char* node, const sAnimation* animation, bool perAxis) {
  const sChannel* channels[2] = {FindChannel(animation, node, true),
                                 FindChannel(animation, node, false)};
  if (perAxis) {
    for (const sChannel* channel : channels) {
      if (channel) Curves(out, node, *channel, true);
    }
  } else if (channels[0] || channels[1]) {
    out.Open(std::string("SI_TransformAnimation ANIM-") + node)
        .Line(std::to_string(int(channels[0] != nullptr) + int(channels[1] != nullptr)) + ",");
    for (const sChannel* channel : channels) {
      if (channel) Curves(out, node, *channel, false);
    }
    out.Close();
  }
}

// The rig below node index parent, in table order. A model file gets base poses; an animation
// file gets the curves of its channels, per axis in version 300 or grouped otherwise.
void RigModels(CXsiText& out, int parent, const sAnimation* animation, bool perAxis) {
  for (int i = 0; i < kRigSize; ++i) {
    const sRigNode& node = kRig[i];
    if (node.parent != parent) continue;
    out.Open(std::string("SI_Model MDL-") + node.name);
    Transforms(out, node.name, node.position, !animation);
    NodeAnimation(out, node.name, animation, perAxis);
    RigModels(out, i, animation, perAxis);
    out.Close();
  }
}

// A box that follows one rig node, in model space.
struct sNodeBox {
  const char* node;
  sBox box;
  const char* material;
};

// The humanoid of the rig's boxes and any further boxes on its nodes, as the scene `name`.
std::string Humanoid(const std::string& name = "humanoid",
                     const std::vector<sNodeBox>& extra = {}) {
  CXsiText out;
  Header(out, 350, name, 1);
  Library(out, name, {{"skin", {0.85f, 0.65f, 0.5f}, "skin.pic"},
                      {"cloth", {0.3f, 0.35f, 0.6f}, "cloth.pic"}});
  RigModels(out, -1, nullptr, false);
  // The skin: one box per part, placed in model space, with identity transforms.
  std::vector<sBox> boxes;
  std::vector<int> bones;
  sMeshList skin{"skin", {}}, cloth{"cloth", {}};
  for (int i = 0; i < kRigSize; ++i) {
    if (!kRig[i].hasBox) continue;
    (std::string(kRig[i].material) == "skin" ? skin : cloth).boxes.push_back(int(boxes.size()));
    boxes.push_back(kRig[i].box);
    bones.push_back(i);
  }
  for (const sNodeBox& piece : extra) {
    for (int i = 0; i < kRigSize; ++i) {
      if (std::string(kRig[i].name) != piece.node) continue;
      (std::string(piece.material) == "skin" ? skin : cloth).boxes.push_back(int(boxes.size()));
      boxes.push_back(piece.box);
      bones.push_back(i);
    }
  }
  const std::string skinName = name + "_skin";
  const float origin[3] = {0, 0, 0};
  out.Open("SI_Model MDL-" + skinName);
  Transforms(out, skinName, origin, true);
  Mesh(out, skinName, boxes, {skin, cloth});
  out.Close();
  // Each box follows its bone alone.
  out.Open("SI_EnvelopeList").Line(std::to_string(bones.size()) + ",");
  for (size_t b = 0; b < bones.size(); ++b) {
    out.Open("SI_Envelope")
        .Line("\"MDL-" + skinName + "\",")
        .Line(std::string("\"MDL-") + kRig[bones[b]].name + "\",")
        .Line("8,");
    for (int corner = 0; corner < 8; ++corner)
      out.Line(std::to_string(b * 8 + size_t(corner)) + ", 100.000000,");
    out.Close();
  }
  out.Close();
  return out.text;
}

// The humanoid seen close in dialogs: its face carries eyes, eyelids and jaws on the bones that
// the dialog moves. The eyes and eyelids sit on the front of the head at 1.70 and the mouth below
// them.
std::string DialogHead() {
  return Humanoid(
      "humanoid_dialog",
      {{"eye_l", {{-0.075f, 1.685f, 0.12f}, {-0.025f, 1.715f, 0.14f}}, "cloth"},
       {"eye_r", {{0.025f, 1.685f, 0.12f}, {0.075f, 1.715f, 0.14f}}, "cloth"},
       {"Lpowieka_up", {{-0.08f, 1.715f, 0.12f}, {-0.02f, 1.73f, 0.145f}}, "skin"},
       {"Rpowieka_up", {{0.02f, 1.715f, 0.12f}, {0.08f, 1.73f, 0.145f}}, "skin"},
       {"Lpowieka_down", {{-0.08f, 1.67f, 0.12f}, {-0.02f, 1.685f, 0.145f}}, "skin"},
       {"Rpowieka_down", {{0.02f, 1.67f, 0.12f}, {0.08f, 1.685f, 0.145f}}, "skin"},
       {"Szczeka_up", {{-0.05f, 1.605f, 0.12f}, {0.05f, 1.625f, 0.14f}}, "skin"},
       {"Szczeka_down", {{-0.06f, 1.56f, 0.12f}, {0.06f, 1.6f, 0.15f}}, "skin"}});
}

// The dialog bones' two keys: at rest, then speaking with the jaw dropped, the lips apart, the
// eyelids half shut and the eyes turned a little. Positions are the nodes' own, relative to the
// head as in the rig.
sAnimation DialogBones() {
  return {"dialog_bones",
          30,
          {{"Szczeka_up", false, {{1, 0, 0.06f, 0.1f}, {30, 0, 0.065f, 0.1f}}},
           {"Szczeka_down", false, {{1, 0, 0.03f, 0.1f}, {30, 0, 0.005f, 0.1f}}},
           {"eye_l", true, {{1, 0, 0, 0}, {30, 0, 12, 0}}},
           {"eye_r", true, {{1, 0, 0, 0}, {30, 0, 12, 0}}},
           {"Lpowieka_up", false, {{1, -0.05f, 0.17f, 0.12f}, {30, -0.05f, 0.16f, 0.12f}}},
           {"Lpowieka_down", false, {{1, -0.05f, 0.13f, 0.12f}, {30, -0.05f, 0.135f, 0.12f}}},
           {"Rpowieka_up", false, {{1, 0.05f, 0.17f, 0.12f}, {30, 0.05f, 0.16f, 0.12f}}},
           {"Rpowieka_down", false, {{1, 0.05f, 0.13f, 0.12f}, {30, 0.05f, 0.135f, 0.12f}}}}};
}

// The village's moving pieces, each animating its model's one node: the door swings open and
// shut about its hinge, the lift rises to the upper floor (12 up) and comes down again.
std::vector<sAnimation> ObjectAnimations() {
  return {
      {"door_open", 30, {{"door", true, {{1, 0, 0, 0}, {20, 0, -80, 0}, {30, 0, -90, 0}}}}},
      {"door_close", 30, {{"door", true, {{1, 0, -90, 0}, {10, 0, -80, 0}, {30, 0, 0, 0}}}}},
      {"lift_rise", 90, {{"lift", false, {{1, 0, 0, 0}, {90, 0, 12, 0}}}}},
      {"lift_lower", 90, {{"lift", false, {{1, 0, 12, 0}, {90, 0, 0, 0}}}}},
  };
}

std::string ObjectAnimation(const sAnimation& animation) {
  CXsiText out;
  Header(out, 350, animation.name, animation.lastFrame);
  Library(out, animation.name, {});
  const char* node = animation.channels.front().node;
  const float origin[3] = {0, 0, 0};
  out.Open(std::string("SI_Model MDL-") + node);
  Transforms(out, node, origin, false);
  NodeAnimation(out, node, &animation, false);
  out.Close();
  return out.text;
}

std::string Animation(const sAnimation& animation, bool perAxis) {
  CXsiText out;
  Header(out, perAxis ? 300 : 350, animation.name, animation.lastFrame);
  Library(out, animation.name, {});
  RigModels(out, -1, &animation, perAxis);
  return out.text;
}

// The jetty as a hierarchical mesh in the model text form ("jetty.mesh"): the boxes of its
// dotXSI model as one sub-object, eight vectors a box, four vertices and two triangles a face
// with the same corners, normals and texture coordinates, and its one wood texture. The engine
// writes its ".meshbin" cache from it.
// The two triangles of a face's four corners, as the dotXSI lists cut them.
const int kQuadTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};

std::string G(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(value));
  return text;
}

std::string JettyTextModel() {
  std::vector<sBox> boxes;
  for (const sObjectModel& object : ObjectModels()) {
    if (std::string(object.name) != "jetty") continue;
    for (const sPiece& piece : object.pieces) boxes.push_back(piece.box);
  }
  const float coordinates[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::string vectors, vertices, triangles;
  int vertexCount = 0, triangleCount = 0;
  for (size_t b = 0; b < boxes.size(); ++b) {
    const sBox& box = boxes[b];
    for (int i = 0; i < 8; ++i) {
      vectors += G(i & 1 ? box.max[0] : box.min[0]) + "\t" + G(i & 2 ? box.max[1] : box.min[1]) +
                 "\t" + G(i & 4 ? box.max[2] : box.min[2]) + "\n";
    }
    for (int f = 0; f < 6; ++f) {
      for (int corner = 0; corner < 4; ++corner) {
        vertices += std::to_string(b * 8 + size_t(kFaces[f][corner])) + "\t" +
                    G(coordinates[corner][0]) + "\t" + G(coordinates[corner][1]);
        for (float n : kFaceNormals[f]) vertices += "\t" + G(n);
        vertices += "\n";
      }
      for (const int* t : {kQuadTriangles[0], kQuadTriangles[1]}) {
        triangles += std::to_string(vertexCount + t[0]) + "\t" + std::to_string(vertexCount + t[1]) +
                     "\t" + std::to_string(vertexCount + t[2]) + "\n";
        ++triangleCount;
      }
      vertexCount += 4;
    }
  }
  const int vectorCount = int(boxes.size()) * 8;
  std::string text = "Version:\t7\nHierarchicalMesh:\tjetty\nSubobjects:\t1\nSubobject jetty\n";
  text += " 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n 0 0 0 1\n";
  text += " TransformingVectors 0 " + std::to_string(vectorCount) + "\n";
  text += " TransformingVertices 0 " + std::to_string(vertexCount) + "\n";
  text += " Children 0\n\n";
  // The wood of the dotXSI model, as its import names it: in the characters' texture folder.
  text += "\nTextures: 1\n" + std::to_string(triangleCount) + "\t1\twood.tga\n";
  text += "\nVectors: " + std::to_string(vectorCount) + "\n" + vectors;
  text += "\nVertices: " + std::to_string(vertexCount) + "\n" + vertices;
  text += "\nEdges: 0\n";
  text += "\n\nTriangles: " + std::to_string(triangleCount) + "\n" + triangles;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  const fs::path data = argv[1];
  bool ok = true;
  for (const sObjectModel& object : ObjectModels())
    ok &= Write(data / "templates" / "objects" /
                    (std::string(object.file ? object.file : object.name) + ".xsi"),
                ObjectModel(object));
  ok &= Write(data / "templates" / "objects" / "jetty.mesh", JettyTextModel());
  ok &= Write(data / "templates" / "characters" / "humanoid.xsi", Humanoid());
  ok &= Write(data / "templates" / "characters" / "humanoid.dlg.xsi", DialogHead());
  ok &= Write(data / "animations" / "dialog_bones.xsi", Animation(DialogBones(), false));
  for (const sAnimation& animation : Animations()) {
    ok &= Write(data / "animations" / (std::string(animation.name) + ".xsi"),
                Animation(animation, false));
    ok &= Write(data / "animations" / (std::string(animation.name) + "_axes.xsi"),
                Animation(animation, true));
  }
  for (const sAnimation& animation : HumanoidMovements())
    ok &= Write(data / "animations" / (std::string(animation.name) + ".xsi"),
                Animation(animation, false));
  for (const sAnimation& animation : ObjectAnimations())
    ok &= Write(data / "animations" / (std::string(animation.name) + ".xsi"),
                ObjectAnimation(animation));
  return ok ? 0 : 1;
}
