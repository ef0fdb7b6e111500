#include "world/GroupTemplate.h"

#include "world/GroupObject.h"

// Derived templates call this before adding their own bits; a null template path counts as loaded
// at once.
void CGroupTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_GROUP;
  Loaded = IsNullTemplatePath(FilePath) ? 1 : 0;
  Wireframe_color.Set(0.8f, 0.2f, 0.4f, 1.0f);
}

CBaseObject* CGroupTemplate::CreateObject() { return Adopt(new CGroupObject); }
