// The last dotXSI scene and the last ".xs" file whose objects models were built from, each with
// its path: the objects of one scene are usually built one after another, and each is read from
// the scene kept here instead of reading the file again. Setting a scene deletes the one it held.
#pragma once

#include <memory>
#include <string>

#include "mesh/xsi/XsFile.h"
#include "mesh/xsi/XsiScene.h"

struct sSceneCache {
  std::string xsiName;
  std::unique_ptr<CXsiScene> xsi;
  std::string xsName;
  std::unique_ptr<CXsFile> xs;
};

// The cache the sub-object readers keep their scenes in: the template manager's while there is
// one (its file installs this), else null and each scene is read on its own.
inline sSceneCache* (*gCurrentSceneCache)() = nullptr;
