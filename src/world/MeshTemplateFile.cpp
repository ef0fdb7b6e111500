#include "world/MeshTemplate.h"

#include "core/TextReader.h"

// Filled in by the template file's mesh sections.
void CMeshTemplate::LoadText() {}
void CMeshTemplate::SaveText() {}
void CMeshTemplate::ReadAnimations(CTextReader&) {}
void CMeshTemplate::WriteAnimations(std::string&) {}
