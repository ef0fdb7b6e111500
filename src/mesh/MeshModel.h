// The mesh model: the loaded geometry of one mesh of a mesh template. Vertices and triangles,
// materials, the hierarchy nodes, bounding boxes, the skin tables of skinned models, the named
// mount nodes and the procedural bones. A template embeds one for its main mesh; objects draw
// and animate the model of their template. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/HierarchyNode.h"
#include "render/MeshVertex.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CAnimationSet;
class CChunkFile;
class CMeshLightmapLayer;
class CMeshMaterial;
class CModelOwner;
class CProceduralBone;
class CTextReader;
class CVertexData;
class CXsMeshRecord;
class CXsiMesh;
class CXsiScene;
struct sAnimPose;
struct sAnimPoseEntry;

// The three vertex records of a triangle, as the light-map code keeps them.
struct sTriangleVertexRecords {
  const sMeshVertex* corners[3] = {nullptr, nullptr, nullptr};
};

// An edge between two triangles (-1 for a side without one), by its two vertex indices; the two
// pointers are rebuilt from the indices whenever the vertex array moves.
struct sMeshEdge {
  int32_t triangles[2] = {-1, -1};
  int32_t vertexIndices[2] = {0, 0};
  sMeshVertex* vertices[2] = {nullptr, nullptr};
};

enum : uint32_t {
  MESH_NOT_LOADED = 0,
  MESH_NO_MESH = 1,
  MESH_HIERARCHICAL = 2,   // text-form model moved through its vectors
  MESH_SKELETON = 3,
  MESH_XSI_MODEL = 4,      // skinned
  MESH_XSI_IMPORT = 5,     // one object of a scene
  MESH_XS_OBJECT = 6,
  MESH_OBJECT_LIST = 7,    // imported object list
  MESH_OPTIMISED_LIST = 8,
};

// The mount nodes, whose world matrices are published: the index into mountMatrices.
constexpr int kMountCount = 20;
extern const char* const gMountNames[kMountCount];

// The named nodes, in the order of namedNodes.
enum : int {
  NODE_BODY_DOWN = 0,  // the lower-body split node
  NODE_BODY_UP,        // the upper-body split node
  NODE_LEGS,
  NODE_BODY,
  NODE_HEAD,
  NODE_EYE_L,
  NODE_EYE_R,
  NODE_JAW_UP,
  NODE_JAW_DOWN,
  NODE_LEFT_EYELID_UP,
  NODE_RIGHT_EYELID_UP,
  NODE_LEFT_EYELID_DOWN,
  NODE_RIGHT_EYELID_DOWN,
  NODE_PLANT,
  NODE_FRAME_CORNER_1,
  NODE_FRAME_CORNER_2,
  NODE_FRAME_CORNER_3,
  NODE_FRAME_CORNER_4,
  NODE_ORIGIN,
  kNamedNodeCount
};
extern const char* const gNamedNodeNames[kNamedNodeCount];

// The procedural bones, in the order of proceduralBones: the controller's name and the named
// node it drives.
enum : int {
  PROC_BODY = 0,
  PROC_LEGS,
  PROC_HEAD,
  PROC_LEFT_EYE,
  PROC_RIGHT_EYE,
  PROC_JAWS_UP,
  PROC_JAWS_DOWN,
  PROC_LEFT_EYELID_UP,
  PROC_RIGHT_EYELID_UP,
  PROC_LEFT_EYELID_DOWN,
  PROC_RIGHT_EYELID_DOWN,
  PROC_PLANT,
  kProceduralBoneCount
};
struct sProceduralBoneName {
  const char* controller;
  int node;  // NODE_...
};
extern const sProceduralBoneName gProceduralBoneNames[kProceduralBoneCount];

// The track binding's name tests: equal up to the first '_' or the end of each (a track arm_2
// matches the nodes arm and arm_left); and whether p begins a (an empty p always does).
bool NamesMatchUpToUnderscore(const char* a, const char* b);

// The distance of two positions (x, y, z), and a triangle's area from its three side lengths
// (Heron's formula; 0 where rounding leaves the product below 0).
float EdgeLength(const float* a, const float* b);
float TriangleArea(float a, float b, float c);
bool NameHasPrefix(const char* a, const char* p);

// A model placed for a merge: where it stands, whether its triangles keep their materials'
// obstacle values, and whether its vertices are welded to earlier ones at the same place (its
// template ignores its UV mapping).
struct sPlacedModel {
  const CMeshModel* model = nullptr;
  Matrix matrix;
  bool obstacle = true;
  bool welded = false;
};

// What a model read from a file must hold before it may be used: the first fault of its counts,
// indices and ranges, or null. Only text-form models address vectors through their vertices.
const char* FindMeshModelFault(const CMeshModel& model, bool vertexVectors);
// The kinds of model a ".meshbin" is written of, and so the only kinds one may hold.
bool WritesMeshbin(uint32_t kind);
// The texture of a material read from a model file, in the category's folder, reported for the
// distribution build.
void RegisterModelTexture(CMeshMaterial& material, int category);

class CMeshModel {
 public:
  CMeshModel();
  virtual ~CMeshModel();
  CMeshModel(const CMeshModel&) = delete;
  CMeshModel& operator=(const CMeshModel&) = delete;

  // ---- animation and posing (MeshModelAnimate.cpp) ----
  // Virtual so that tests of the objects that drive a model can record the calls.
  //
  // What the next evaluation uses: the set at the time (seconds), the owning object's pose
  // buffer, its per-node extra scales (one Vector per node, x, y, z used; may be null) and the
  // bounds record (copied; null for an empty one).
  virtual void SetAnimation(float time, CAnimationSet* set, sAnimPose* pose,
                            const Vector* nodeScales, const CBoundingBox* bounds);
  // Binds the set's tracks to the nodes of the body parts in mask (1 upper body, 2 legs, 3 both)
  // and evaluates them into the pose, blended from blendSource (when given and the pose is valid)
  // while elapsed is below interpTime. A set must be bound.
  virtual void ApplyAnimation(int mask, const sAnimPose* blendSource, float elapsed,
                              float interpTime);
  // Poses the vertices: Softimage models move their vectors, dotXSI models skin into the vertex
  // data's frame arrays (or into their own records without vertex data). -1 for a model that
  // is not loaded, else 0.
  virtual int Animate(CVertexData* vertexData, sAnimPose* pose, const Vector* nodeScales);
  // dotXSI models: the world matrices of the pose, which refreshes the published mount matrices.
  void UpdateHierarchy(sAnimPose* pose, const Vector* nodeScales);
  // Unbinds the tracks of the nodes in the mask's parts (3: all) and forgets the set; nothing
  // without a bound set.
  void ClearAnimatedParts(int mask);
  void ClearAnimation() { ClearAnimatedParts(3); }
  // For every vertex record, the 4 floats of the vector it names, out advancing stride floats.
  void CopyTransformedPositions(const Vector* transformed, float* out, int stride) const;
  // 1 with an upper-body split node, plus 2 with a lower-body one.
  int GetBodyPartMask() const;
  // The procedural controllers (angles in degrees); each does nothing for a controller the
  // model lacks.
  void SetPlantBoneParams(float a, float b);
  void SetBodyAngles(float a, float b);
  void SetHeadAngles(float a, float b);
  void SetLegsAngles(float a, float b);
  void SetEyeAngles(float a, float b);
  void SetJawsUpAngles(float a, float b);
  void SetJawsDownAngles(float a, float b);
  void SetJawsUpRotation(const float q[4]);
  void SetJawsDownRotation(const float q[4]);
  void SetJawRotations(const sAnimPoseEntry& up, const sAnimPoseEntry& down);
  void SetEyeRotations(const sAnimPoseEntry& left, const sAnimPoseEntry& right);
  void SetLeftEyelidRotations(const sAnimPoseEntry& up, const sAnimPoseEntry& down);
  void SetRightEyelidRotations(const sAnimPoseEntry& up, const sAnimPoseEntry& down);
  // The plant, body, head, legs, eye and jaw angles back to 0; eyelids and translations stay.
  void ResetProceduralBones();
  // The matrix that places the model for its template (identity without one).
  Matrix GetOwnerMatrix() const;

  float animationTime = 0;
  CAnimationSet* animationSet = nullptr;  // not owned
  sAnimPose* animationPose = nullptr;     // the owning object's; not owned
  const Vector* nodeScales = nullptr;     // not owned
  CBoundingBox animationBounds;
  bool reportedVertexDataMismatch = false;
  // The core's frame counter, which stamps the interleaved copy of posed vertex data so that it
  // is refreshed once a frame: the application hands it down.
  static inline uint32_t FrameCounter = 0;
  // ---- end of animation and posing ----

  // Frees every array, the materials, the nodes, the mount block and the skin tables; kind 0.
  // The procedural bones stay until the model is deleted.
  void Clear();
  void SetOwner(CModelOwner* t) { owner = t; }
  // False, with a kind-1 line naming the template, when a count, coordinate or index is out of
  // the range a sound model keeps to.
  bool Validate() const;
  // Bit 1 << (kind mod 32) for every material's shader kind.
  void UpdateShaderKindMask();
  // The first node whose name matches by model name, ignoring case; -1 for none.
  int FindNode(const char* nodeName) const;
  // Mount nodes become tracked bones with a slot each, the named nodes are looked up and the
  // procedural bones created.
  void ResolveNamedNodes();
  void CreateProceduralBones();
  // The triangles in sub-object order, each node's triangle range set (kinds 7 and 8 copy them
  // as they are). Never more triangles than the model has, whatever ranges a file gave.
  void GroupTrianglesBySubObject();
  // The skin tables from the weight entries of the bones, numbered in pre-order of the bones and
  // tracked bones. Entries naming a vertex outside the model are dropped with a kind-1 line.
  void BuildSkinTables();
  // The edges' vertex pointers from their indices, after the vertex array moved; an index
  // outside the vertices gives none.
  void RebindEdgeVertices();
  // The axis-aligned box of the points (vectorCount of them) when given and the model has
  // vectors, else of the vertex positions; in file units the owner's scale applies.
  void ComputeBounds(const Vector* points, CBoundingBox& out) const;
  // One bone's share of the skin tables: the first pass counts influences per vertex, the
  // second fills them.
  virtual void AddBoneInfluences(int pass, int bone, const sBoneData& data);

  // Triangle queries. A triangle or node outside the model, or a corner index outside the
  // vertices, answers false (or 0) and leaves out as it was.
  //
  // Per triangle (c0, c1, c2): (c1 - c0) x (c2 - c0), not normalised, from the vertex data's
  // positions when it has them, else from the vertex records.
  void ComputeTriangleNormals(const CVertexData* vertexData);
  // Per triangle, the normal times p - c0 for a point (w not 0), or times p for a direction.
  void ComputeTriangleDistances(const float p[4]);
  bool GetTriangleVertices(int32_t t, float out[9]) const;
  bool GetTriangleVectors(int32_t t, float out[12]) const;
  bool GetTriangleVertexRecords(int32_t t, const sMeshVertex* out[3]) const;
  bool GetTriangleVertexRecordsInto(int32_t t, sTriangleVertexRecords& record) const {
    return GetTriangleVertexRecords(t, record.corners);
  }
  // The unit normal and -(n . c0); a degenerate triangle gives (1, 0, 0, -c0.x).
  bool GetTrianglePlane(int32_t t, Vector& out) const;
  // The obstacle value of the first material whose triangle range ends above t; 0 for none.
  int32_t GetTriangleObstacle(int32_t t) const;
  int32_t GetNodeTriangleCount(int32_t i) const;
  // The current vectors of the corners of node i's triangle k.
  bool GetNodeTriangleVectors(int32_t i, int32_t k, float out[12]) const;

  bool HasShaderKind(int k) const { return k >= 0 && k < 32 && (shaderKindMask >> k) & 1; }
  uint32_t GetEnvMapShaderKinds() const { return shaderKindMask & 0x18; }
  uint32_t GetFirstPassShaderKinds() const { return shaderKindMask & 0x39; }
  uint32_t GetShaderKinds1And2() const { return shaderKindMask & 6; }
  static void MultiplyMatrices(Matrix& out, const Matrix& a, const Matrix& b) { out.Mult(a, b); }

  // The materials' textures through the texture manager: slots outside its table are skipped
  // (and upload as -1).
  void LoadTextures();
  void PrecompressTextures();
  void ReleaseTextures();
  void UploadTextures();
  void UnloadTextures();

  // ---- loading, caches, shared edges, weights and ray tests ----
  // The loading dispatch of a template's model file: the ".xbn" or ".meshbin" cache when it may
  // be used, else the source, whose cache is then written (never in the game's start mode).
  // Returns the final pose update's result.
  int LoadCached(const char* path);
  // The editor import: an ".xsi" file, else MeshException (no other model reader exists).
  int Load(const char* path);
  // Reads a dotXSI file and imports its textures; -1 when it cannot be opened.
  int ImportXsi(const char* path);
  // The text form (not for ".xsi"), and for object lists its ".meshbin" beside it.
  void Save(const char* path);
  // The ".meshbin" cache in the chunk file's direction. Reading refuses a file whose counts or
  // indices do not fit: false, the model cleared and cacheFault saying why.
  bool TransferMeshbin(CChunkFile& file);
  bool TransferHierarchy(CChunkFile& file);
  // The ".xbn" cache. Reading: false when the file is missing (silently) or refused (a kind-1
  // line naming it; the model is left cleared). Writing: false, and no file, on any failure.
  bool ReadXbn(const char* path);
  bool WriteXbn(const char* path);
  // Takes the material over at the end of the list and counts it.
  void AppendMaterial(CMeshMaterial* material);
  // The edge list shared by triangles that meet along a side (matched by position, so a
  // texture seam still shares it); only when there are triangles and no edges yet.
  void BuildEdges();
  // Rescales the weights of every vertex whose influences do not sum to 1; a vertex whose
  // weights sum to 0 is reported and left as it is.
  void FixWeights();

  // The readers and the light-map layout, virtual so that tests can record the dispatch: the
  // model text form here (MeshModelText.cpp), the dotXSI and ".xs" scenes below
  // (MeshModelBuilders.cpp).
  // The model text form. Reading refuses a text whose counts, indices or hierarchy do not fit:
  // false, the model cleared and cacheFault saying why.
  virtual bool ReadText(CTextReader& reader);
  virtual void WriteText(std::string& text) const;
  // Its node section: the count line and one node text per node.
  void WriteSubObjects(std::string& text) const;
  bool ReadSubObjects(CTextReader& reader, int version);
  // A skinned model from a dotXSI scene text; false, the model cleared, when the scene reader
  // refuses the text.
  virtual bool ReadXsiText(CTextReader& reader);
  virtual void LoadXsiSubObject(const char* drive, const char* folder, const char* baseName,
                                const char* extension);
  virtual void LoadXsSubObject(const char* drive, const char* folder, const char* baseName,
                               const char* extension);
  // Lays out the light-map coordinates of the lit triangles (MeshModelLightmapUV.cpp): pairs
  // of triangles sharing their longest edge fill square blocks, the rest go two by two, blocks
  // grow by area and a quadtree places them; copied corners are welded again afterwards. Once
  // per model; never for character templates or templates without light maps.
  virtual void BuildUVMap();
  // The light-map side in texels for the lit triangles' count and area, their corners moved by
  // the matrix when one is given; 0 without lit triangles. Never above kMaxLightmapSide.
  void ComputeLightmapSize(const Matrix* matrix);
  // The diagnostic report of the model on the console (MeshModelStatistics.cpp).
  void PrintStatistics() const;
  // A template's main model from one object of a scene: kind 5 from a dotXSI mesh, its
  // materials' textures named by the scene's library; kind 6 from an ".xs" mesh record. Texture
  // and light-map files lie in the scene's folder (drive and folder); a name that would leave
  // it gets texture slot 0.
  void BuildFromXsiMesh(const CXsiMesh& mesh, const CXsiScene& scene, const char* drive,
                        const char* folder);
  void BuildFromXsMesh(const CXsMeshRecord& mesh, const char* drive, const char* folder);
  // The merged model (kind 7), of the name, of the placed models: the plain ones in their order,
  // then the welded ones, whose vertices are welded to earlier ones at the same place; materials
  // drawn alike share one range. With skipDisabled the disabled materials are left out. (The
  // world's BuildOptimized places the objects' models.)
  void BuildOptimized(const std::string& mergedName, const std::vector<sPlacedModel>& models,
                      int skipDisabled);
  // Appends the source model placed by the matrix (a mirroring one reverses the triangles),
  // each material joining the merged material it matches, its triangles first in its range.
  void AppendModel(const Matrix& matrix, const CMeshModel& source, bool notObstacle,
                   bool skipDisabled);
  // The node of that name (ignoring case) becomes a tracked bone whose world matrix goes to
  // slot, blended unless flag is set; false when there is none.
  bool MarkMountNode(const char* nodeName, Matrix* slot, int flag);

  // Ray and segment tests on the rest positions. A second point with w 0 is a direction (a
  // ray), else the segment's end.
  bool IntersectRayTriangle(const Vector& start, const Vector& direction, int32_t triangle,
                            float& t, float& u, float& v) const;
  bool IntersectTriangle(const Vector& start, const Vector& second, int32_t triangle,
                         float& t) const;
  bool IntersectsSegment(const Vector& start, const Vector& end, const CMeshModel* excludedModel,
                         int32_t excludedTriangle, bool excluded) const;
  bool RayNearest(const Vector& start, const Vector& second, float& t) const;
  bool RayNearestWithPlane(const Vector& start, const Vector& second, float& t,
                           Vector& plane) const;
  bool RayNearestInNode(int32_t node, const Vector& start, const Vector& second, float& t) const;
  int32_t GetTriangleTexture(int32_t triangle) const;
  CMeshMaterial* FindTriangleMaterial(int32_t triangle) const;
  void SortTrianglesByHeight();
  void PrepareForLighting() {}
  void FreeLightingBuffer() { std::vector<float>().swap(lightingBuffer); }
  bool IntersectPreparedTriangle(const Vector& start, const Vector& direction, const Vector& third,
                                 int32_t triangle, float& t) const;
  // Per triangle: the first corner, the two sides from it (four floats each). Nothing fills it.
  std::vector<float> lightingBuffer;
  const char* cacheFault = "";  // why the last cache read was refused
  // ---- end of loading, caches, shared edges, weights and ray tests ----

  // ---- drawing ----
  // Makes the pass current when a material of the owner template's model serves it (pass 0:
  // kinds 0, 3, 4, 5; pass 1: kind 2; pass 2: kind 1); false, keeping the pass, otherwise.
  bool SelectMeshRenderPass(int32_t pass);
  // The main pass in the colour and blend mode; nothing without triangles.
  void RenderColored(const float colour[4], int blendMode);
  // Lit in white, then the frozen or set-on-fire effect a drawing character stored.
  int RenderLit();
  void DrawLit();
  void DrawTriangles();
  void DrawNormals();
  // The wire lines over the vectors, or every triangle as lines when the model has none.
  void DrawWireframe();
  // The index is one of the first thirteen named nodes (body_down to Rpowieka_down).
  bool IsNamedNode(int32_t index) const;
  // ---- end of drawing ----

  // ---- light-mapped, textured and debug drawing ----
  // Lit by the light map's vertex colours when they fit the model and it is near enough
  // ("Lightmapped_objects_threshold"), else by its texture over black (DrawLightmapped) or over
  // the GL lighting (DrawLitOrLightmapped).
  void DrawLightmapped(const CMeshLightmapLayer& lightmap);
  void DrawLitOrLightmapped(const CMeshLightmapLayer& lightmap);
  // The texture in white over the light-map coordinates.
  void DrawTextured(unsigned texture);
  // The light map's texture projected from above.
  void DrawProjected(const CMeshLightmapLayer& lightmap);
  // The node tree under the owner's matrix: a line for each bone's child and a marker for each
  // tracked bone and named node.
  void DrawHierarchy(const sAnimPose* pose);
  // The subtree of the node; returns the index just past it.
  int32_t DrawHierarchyNode(int32_t node, const sAnimPose* pose);
  // A marker at every mount matrix that is set, or at one matrix.
  void DrawMountMarkers();
  void DrawMarkerAt(const Matrix& matrix);
  // The centre marker, sized by the animated box.
  void DrawMarker();
  void DrawBoundingBox();
  // Vertices and an animated box inside the view.
  bool IsVisible() const;
  // ---- end of light-mapped, textured and debug drawing ----

  // ---- stencil shadow volumes ----
  // The shadow volume for one light (model space; w 0 for a directional light) into the
  // per-frame pools: two passes (each the sides with the far cap, then the near cap), drawn
  // last into the stencil buffer only. Positions are the vertex data's when it has them, else the vertex records'.
  void BuildShadowVolume(const float light[4], const CVertexData* vertexData);
  // ---- end of stencil shadow volumes ----

  // ---- glow outline ----
  // Quads along the silhouette of the mesh seen from the renderer's current light, pushed out
  // along the adjacent triangles' normals by "Glow_size", in the glow texture and the colour;
  // depth-tested only when `depthTested`. At most kMaxGlowSegments segments.
  static constexpr int kMaxGlowSegments = 10000;
  void BuildGlowOutline(const float colour[4], const CVertexData* vertexData, bool depthTested);
  // 3 by 3 determinants of nine values row by row, as arguments or as an array.
  static float Determinant3x3(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                              float a7, float a8);
  static float Determinant3x3Array(const float values[9]);
  // ---- end of glow outline ----

  int32_t NodeCount() const { return int32_t(nodes.size()); }
  int32_t VectorCount() const { return int32_t(vectors.size()); }
  int32_t VertexCount() const { return int32_t(vertices.size()); }
  int32_t TriangleCount() const { return int32_t(triangles.size() / 3); }
  void GetBoundingBox(CBoundingBox& box) const { box = bounds; }

  int32_t effectMode = 0;  // 0 none, 1 frozen, 2 set on fire
  float effectStart = 0, effectEnd = 0, effectTime = 0;
  std::vector<int32_t> sortedTriangles;
  bool hasLightmapUVs = false;
  int32_t lightmapSize = 0;
  // The largest light-map side: the largest texture side the renderer is sure to take.
  static constexpr int32_t kMaxLightmapSide = 2048;
  bool uvMapBuilt = false;
  CModelOwner* owner = nullptr;  // the template; not owned
  uint32_t kind = MESH_NOT_LOADED;
  float lightmapDistance = 0;
  uint32_t shaderKindMask = 0;
  std::string name;
  CBoundingBox bounds;  // at rest
  bool positionsInFileUnits = false;
  // Positions (w 1) of text-form models, which address them through their vertices' vector
  // index: the current (posed) ones and the rest ones.
  std::vector<Vector> vectors;
  std::vector<Vector> restVectors;
  std::vector<sMeshVertex> vertices;
  std::vector<int32_t> wireIndices;  // pairs of vectors
  std::vector<int32_t> triangles;    // three vertex indices each
  std::vector<int32_t> groupedTriangles;
  std::vector<int32_t> triangleEdgeSlots;
  std::vector<int32_t> triangleWords;
  std::vector<sMeshEdge> edges;
  CMeshMaterial* materials = nullptr;  // owned list in triangle order
  int32_t materialCount = 0;
  std::vector<sHierarchyNode> nodes;  // pre-order
  std::string lightmapName;
  Matrix* mountMatrices[kMountCount] = {};
  std::vector<Matrix> mountMatrixBlock;  // one slot per mount node found
  int32_t namedNodes[kNamedNodeCount];
  std::unique_ptr<CProceduralBone> proceduralBones[kProceduralBoneCount];
  int32_t renderPass = 0;
  // Skin tables. Counts and bone numbers are kept wider than a byte: a model may have more than
  // 127 bones.
  int32_t influenceCount = 0;
  std::vector<Vector> influencePositions;  // bone-space x, y, z and the weight
  std::vector<Vector> influenceNormals;    // bone-space x, y, z and 0
  std::vector<int32_t> influenceBones;
  std::vector<Matrix> boneMatrices;
  std::vector<int32_t> vertexFirstInfluence;
  std::vector<int32_t> vertexInfluenceCount;
  CBoundingBox animatedBounds;
  std::vector<CVector3> triangleNormals;
  std::vector<float> triangleDistances;
  // The vertex data the objects of the template share and how many of them use it. Their
  // geometry sets hold it too: deleting the template's hold frees nothing a set still draws.
  std::shared_ptr<CVertexData> referenceVertexData;
  int32_t userCount = 0;

 private:
  const sMeshVertex* GetCorner(int32_t t, int corner) const;
  // After a layout on copied corners (three per triangle): corners of one former vertex with
  // equal light-map coordinates become one vertex again, the triangle lists and the bones'
  // weights follow.
  void WeldLightmapCorners(const std::vector<sMeshVertex>& corners,
                           const std::vector<uint8_t>& litTriangles);
  // The text form's sections in order; the first fault, or null.
  const char* ReadTextBody(CTextReader& reader);

  // The material map of a merge in progress: which merged material each source material went
  // to and where that material's range begins.
  struct sMergeEntry {
    const CMeshMaterial* source;
    CMeshMaterial* merged;
    int32_t firstTriangle;
  };
  std::vector<sMergeEntry> mergeMap;
};
