// The light-map coordinate layout of a mesh model. It comes with the light maps; until then a
// model keeps the light-map coordinates it was given.
#include "mesh/MeshModel.h"

void CMeshModel::BuildUVMap() {}
