// A sector of the scene's compiled sector chain. So far what objects need when they move or die;
// the chain, its portals and its object arrays come with sector compilation, which is the only
// maker of sectors.
#pragma once

#include <cstdint>

class CBaseObject;
class CTestBoxObject;

class CSector {
 public:
  virtual ~CSector();
  // Files the object in the object arrays of the sectors it stands in.
  virtual void Refile(CBaseObject* object);
  // Takes the object out of every sector's object arrays.
  virtual void RemoveObject(CBaseObject* object);

  // The sector of the chain compiled from the box, or none.
  static CSector* FindByBoxObject(CSector* chain, const CTestBoxObject* box);

  CSector* Next = nullptr;  // owned: deleting a sector deletes the rest of the chain
  const CTestBoxObject* BoxObject = nullptr;  // the sector box it was compiled from
  uint8_t Enabled = 1;                        // the box's EnableSector state
};
