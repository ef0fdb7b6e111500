// The model builders that read dotXSI and ".xs" scenes. They come with the scene readers; until
// then a scene source leaves the model as it was.
#include "mesh/MeshModel.h"

void CMeshModel::ReadXsiText(CTextReader&) {}

void CMeshModel::LoadXsiSubObject(const char*, const char*, const char*, const char*) {}

void CMeshModel::LoadXsSubObject(const char*, const char*, const char*, const char*) {}
