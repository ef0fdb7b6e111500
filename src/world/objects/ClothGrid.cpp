/*
 * Simulates a small hanging cloth as a grid of point masses and draws it. Each step first turns
 * gravity, drag and the pull of up to eight neighbours into new velocities, then moves the nodes
 * by them, except for two fixed corners. Both ways of drawing read the same node positions, one
 * directly and one as triangles for the effects pools. Serialize carries positions and velocities,
 * and a read replaces the sheet only after the node count has matched.
 */
#include "world/objects/ClothGrid.h"

#include <cmath>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "world/templates/ClothTemplate.h"
#include "world/manager/ObjectBlock.h"

namespace {

// A draw of the generator as a value from -1 to 1.
float SignedDraw() { return 1.0f - 2.0f * float(RandomNext(RANDOM_VISUAL)) / 32767.0f; }

float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A 16-byte vector item; a missing item, or one of another size, leaves the vector alone.
void TransferVector(CChunkFile& file, const char* tag, Vector& v) {
  // Filled with the current value first, because the same Item call serves writing and reading.
  uint8_t bytes[16] = {};
  StoreVector(bytes, v);
  file.Item(tag, bytes, 16);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound()) v = LoadVector(bytes);
}

}  // namespace

// The first index runs along x and the second along y, so node 4 * i + j starts at (5i - 10, 5j -
// 10). Node 3 is at (-10, 5) and node 15 at (5, 5).
CClothGrid::CClothGrid() {
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      sClothNode& node = nodes[kSide * i + j];
      node.position.Set(5.0f * float(i) - 10, 5.0f * float(j) - 10, 0, 1);
      node.velocity.Set(0, 0, 0, 1);
    }
  }
}

void CClothGrid::Step(const CClothTemplate& settings, float seconds) {
  // The three draws are taken once per step, so one gust acts on the whole sheet. Separate
  // variables fix their order, which C++ leaves open inside an argument list.
  const float s1 = SignedDraw();
  const float s2 = SignedDraw();
  const float s3 = SignedDraw();
  const float R = settings.Rand_gravity;
  const Vector& g = settings.Gravity;
  const Vector gravity(g.x + s3 * R, g.y + s2 * R, g.z + s1 * R, g.w + R);
  const float drag = settings.Dumping;
  const float stiffness = settings.Stiffness;
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      sClothNode& node = nodes[kSide * i + j];
      // The drag grows with the square of the speed: twice the velocity gives four times the drag.
      Vector force = gravity - node.velocity * (Length3(node.velocity) * drag);
      for (int di = -1; di <= 1; ++di) {
        for (int dj = -1; dj <= 1; ++dj) {
          if ((di == 0 && dj == 0) || i + di < 0 || i + di >= kSide || j + dj < 0 ||
              j + dj >= kSide)
            continue;
          const Vector d = nodes[kSide * (i + di) + j + dj].position - node.position;
          const float length = Length3(d);
          // Written as a negation so that a NaN length is skipped as well.
          if (!(length >= kMinSpringLength)) continue;
          // Straight neighbours rest at 4 and diagonal ones at about 5.66. At the starting
          // distance of 5 a straight spring has the factor 1 - 4/5 = 0.2 and pulls; below the rest
          // length the factor is negative and it pushes.
          const float rest = 4.0f * std::sqrt(float(di * di + dj * dj));
          force = force + d * ((1.0f - rest / length) * stiffness);
        }
      }
      node.velocity = node.velocity + force * 0.001f;
    }
  }
  // Positions move only after all velocities are done, so every spring in a step sees the same
  // sheet. The fixed corners gather velocity too, but it never moves them.
  for (int n = 0; n < kNodeCount; ++n)
    if (n != kFixedA && n != kFixedB) nodes[n].position = nodes[n].position + nodes[n].velocity;
}

void CClothGrid::Draw() const {
  float positions[kNodeCount][3];
  for (int n = 0; n < kNodeCount; ++n) {
    positions[n][0] = nodes[n].position.x;
    positions[n][1] = nodes[n].position.y;
    positions[n][2] = nodes[n].position.z;
  }
  const unsigned texture = gTextureManager ? gTextureManager->GetGLName(textureSlot) : 0;
  DrawClothSurface(texture, &positions[0][0], 3);
}

bool CClothGrid::Queue(const Matrix& world) const {
  // Gives up before anything is queued, so the caller can still draw the sheet another way.
  if (!gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return false;
  *gNRAEffects.BatchMatrix() = world;
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_DIFFUSE;
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = gTextureManager ? gTextureManager->GetGLName(textureSlot) : 0;
  }
  float normals[kNodeCount][3];
  // The stride is counted in floats from one node to the next, which steps over the velocities.
  ComputeClothNormals(&nodes[0].position.x, int(sizeof(sClothNode) / sizeof(float)), normals);
  if (gNRAEffects.BeginElement(PRIMITIVE_TRIANGLES)) {
    const int start = gNRAEffects.Cursor();
    // Each cell of the 3 by 3 grid as two triangles, in the texture's rows and columns.
    static constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int r = 0; r < kSide - 1; ++r) {
      for (int c = 0; c < kSide - 1; ++c) {
        for (const auto& k : kCorners) {
          // For r = 1, c = 2 and corner {1, 0} this is node 2 * 4 + 2 = 10, with texture
          // coordinates 2/3 and 2/3. The nine cells add 54 vertices in all.
          const int n = (r + k[0]) * kSide + c + k[1];
          gNRAEffects.SetNormal(normals[n][0], normals[n][1], normals[n][2]);
          gNRAEffects.SetTexCoord0(float(r + k[0]) / 3, float(c + k[1]) / 3);
          gNRAEffects.AddPosition(nodes[n].position.x, nodes[n].position.y, nodes[n].position.z);
        }
      }
    }
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  // Closes the batch even when no element could be begun, to match BeginBatch.
  gNRAEffects.EndBatch();
  return true;
}

void CClothGrid::Serialize(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  // The slot number names a slot of the texture table of the game that wrote it; the grid keeps
  // the slot its own template's texture has here, and the number is only written.
  uint8_t slot[4] = {};
  StoreI32(slot, textureSlot);
  file.Item("tex#", slot, 4);
  uint32_t count = kNodeCount;
  file.BeginCountedChunk("NODS", &count);
  if (reading && (file.IsMissing() || count != uint32_t(kNodeCount))) {
    file.EndChunk("NODS");
    return;
  }
  // Reading goes into a copy that starts as the current sheet, so an item absent from the file
  // keeps its present value.
  sClothNode read[kNodeCount];
  for (int n = 0; n < kNodeCount; ++n) read[n] = nodes[n];
  sClothNode* target = reading ? read : nodes;
  for (int n = 0; n < kNodeCount; ++n) {
    file.BeginChunk("elem");
    TransferVector(file, "posi", target[n].position);
    TransferVector(file, "velo", target[n].velocity);
    file.EndChunk("elem");
  }
  file.EndChunk("NODS");
  if (reading)
    for (int n = 0; n < kNodeCount; ++n) nodes[n] = read[n];
}
