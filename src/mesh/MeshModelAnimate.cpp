// Posing the mesh model.
#include "mesh/MeshModel.h"

// Until the model animation comes a pose update leaves the model as it was loaded.
int CMeshModel::Animate(CVertexData*, sAnimPose*, const Vector*) { return 0; }
