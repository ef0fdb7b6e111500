/*
 * Runs the commands of the network lightmap computation and reports how each one ended. OnMessage
 * reads a command out of the message, sets `busy`, passes the command to Runner or, without one,
 * to RunNetCommand, and posts NC2_FINISHED with the status to gLocalAgent. Object and block tasks
 * are judged by their files: the stamps from before and after the computation are compared.
 * RecordLock guards the list of received codes, which another thread may ask for through
 * Received().
 */
#include "world/lightmaps/NetComputeThread.h"

#include <cstdio>
#include <string>

#include "core/Console.h"
#include "mesh/MeshModel.h"
#include "platform/Platform.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/lightmaps/NetComputing.h"
#include "world/manager/ObjectManager.h"

namespace {

// The file's modification time, -1 when there is no file: a computation wrote its file when the
// stamp after it differs from the one before.
int64_t FileStamp(const std::string& dataPath) {
  if (dataPath.empty()) return -1;
  SysFileInfo info;
  const std::string real = Sys_ResolvePath(dataPath);
  // A folder of that name counts as no file, like a path that cannot be resolved or looked up.
  if (real.empty() || !Sys_GetFileInfo(real, &info, false) || info.isFolder) return -1;
  return info.modifiedNs;
}

int32_t RunObjectTask(const sNetCommand& command) {
  CBaseObject* found = gObjectManager ? gObjectManager->FindObjectByID(uint32_t(command.objectId))
                                      : nullptr;
  // A missing manager, an unknown id and an object of another type all end as null here, because
  // dynamic_cast of null gives null.
  CMeshObject* object = dynamic_cast<CMeshObject*>(found);
  if (!object) {
    CConsole::print(1, "NET: task %d: there is no mesh object %d", command.task,
                    command.objectId);
    return NC2_STATUS_FAILED;
  }
  // Stamps from before the run keep an old file from passing as a new one: 500 before and 500
  // after means failed, -1 before and 500 after means written.
  int64_t before[CMeshObject::kLightmapLevels];
  for (int level = 0; level < CMeshObject::kLightmapLevels; ++level)
    before[level] = object->lightmaps[level] ? FileStamp(object->lightmaps[level]->GetFileName())
                                             : -1;
  object->BuildLightmaps();
  // A level the computation took up (its model has a lightmap size) must have left its file.
  int32_t status = NC2_STATUS_OK;
  for (int level = 0; level < CMeshObject::kLightmapLevels; ++level) {
    const CMeshLightmap* lightmap = object->lightmaps[level].get();
    // A level without a model or a lightmap size is passed over, so an object with only such
    // levels reports success.
    if (!lightmap || !lightmap->model || lightmap->model->lightmapSize <= 0) continue;
    const std::string file = lightmap->GetFileName();
    const int64_t after = FileStamp(file);
    if (after < 0 || after == before[level]) {
      CConsole::print(1, "NET: task %d: the lightmap of %s (level %d) was not written",
                      command.task, object->Name, level);
      // The loop goes on after a failure so that each level left unwritten is logged.
      status = NC2_STATUS_FAILED;
    }
  }
  return status;
}

int32_t RunBlockTask(const sNetCommand& command) {
  CTerrainBlock* block = gObjectManager && gObjectManager->Terrain
                             ? gObjectManager->Terrain->GetBlock(command.blockX, command.blockZ)
                             : nullptr;
  if (!block) {
    CConsole::print(1, "NET: task %d: there is no terrain block %d:%d", command.task,
                    command.blockX, command.blockZ);
    return NC2_STATUS_FAILED;
  }
  const std::string file = TerrainLightmapFileName(command.blockX, command.blockZ, "tga");
  const int64_t before = FileStamp(file);
  block->ComputeLightmap();
  const int64_t after = FileStamp(file);
  if (after < 0 || after == before) {
    CConsole::print(1, "NET: task %d: the lightmap of terrain block %d:%d was not written",
                    command.task, command.blockX, command.blockZ);
    return NC2_STATUS_FAILED;
  }
  return NC2_STATUS_OK;
}

}  // namespace

int32_t RunNetCommand(const sNetCommand& command) {
  switch (command.code) {
    case NC2_LOAD_SCENE:
      // The path comes from the network: it may name nothing but a scene of this computer.
      if (!IsScenePathInsideScenesFolder(command.scenePath.c_str())) {
        CConsole::print(1, "NET: the scene %s lies outside the scenes folder: not loaded",
                        command.scenePath.c_str());
        return NC2_STATUS_FAILED;
      }
      if (!CNetComputeThread::LoadScene || !CNetComputeThread::LoadScene(command.scenePath.c_str())) {
        CConsole::print(1, "NET: cannot load the scene %s", command.scenePath.c_str());
        return NC2_STATUS_FAILED;
      }
      // The tasks that follow work on this scene, so its models are prepared once here and not
      // with each task.
      PrepareSceneForLighting();
      return NC2_STATUS_OK;
    case NC2_NEW_TASK_OBJECT: return RunObjectTask(command);
    case NC2_NEW_TASK_BLOCK: return RunBlockTask(command);
    default: return NC2_STATUS_FAILED;
  }
}

CNetComputeThread::CNetComputeThread() : CWorkerThread(INFINITE, true) {
  std::snprintf(Name, sizeof Name, "%s", "NC_computing");
}

// Stopped here and not left to the base class, whose destructor runs when Codes and RecordLock,
// which OnMessage uses, are already destroyed.
CNetComputeThread::~CNetComputeThread() { Stop(); }

std::vector<uint32_t> CNetComputeThread::Received() {
  std::lock_guard<std::mutex> guard(RecordLock);
  return Codes;
}

void CNetComputeThread::OnMessage(uint32_t code, sThreadMessage& message) {
  {
    // The lock covers just the push: held over the computation, it would block Received() until
    // the command is done.
    std::lock_guard<std::mutex> guard(RecordLock);
    Codes.push_back(code);
  }
  if (code == TM_STOP && Skipped > 0) {
    CConsole::print(1, "NET: %d commands were not computed: the computing thread stopped",
                    Skipped);
    Skipped = 0;
  }
  if (code != NC2_LOAD_SCENE && code != NC2_NEW_TASK_OBJECT && code != NC2_NEW_TASK_BLOCK) return;
  // A stop waits behind the commands in the ring: they are passed over, not computed.
  if (IsStopRequested()) {
    // A command passed over sends no NC2_FINISHED; it is only counted for the line printed at
    // TM_STOP.
    ++Skipped;
    return;
  }
  sNetCommand command;
  command.code = code;
  if (code == NC2_LOAD_SCENE) {
    command.scenePath = message.GetText();
    command.task = 0;
  } else {
    // The integers come in the order SendNextTask wrote them: the task, then the object id or the
    // block's x and z.
    command.task = message.GetInt();
    if (code == NC2_NEW_TASK_OBJECT) {
      command.objectId = message.GetInt();
    } else {
      command.blockX = message.GetInt();
      command.blockZ = message.GetInt();
    }
  }
  busy.store(code == NC2_LOAD_SCENE ? BUSY_LOADING : BUSY_COMPUTING);
  const int32_t status = Runner ? Runner(command) : RunNetCommand(command);
  busy.store(BUSY_IDLE);
  // The server's OnFinished reads these four integers in this order: sender, command, task,
  // status.
  sThreadMessage finished(NC2_FINISHED);
  finished.PutInt(gNetComputing ? gNetComputing->ownId.load() : 0);
  finished.PutInt(int32_t(code));
  finished.PutInt(command.task);
  finished.PutInt(status);
  // Waits while the local agent's ring is full (its pumping thread never waits on this one),
  // but not past a stop.
  gLocalAgent.PostFrom(*this, finished);
}
