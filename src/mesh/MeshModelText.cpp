// The model text form, the editable source of hierarchical meshes, skeletons, imports and
// object lists. Its reader and writer come with the text form itself; until then a text model
// reads as nothing and writes nothing.
#include "mesh/MeshModel.h"

bool CMeshModel::ReadText(CTextReader&) { return false; }

void CMeshModel::WriteText(std::string&) const {}
