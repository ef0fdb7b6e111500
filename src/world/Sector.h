// A sector of the scene's compiled sector chain. So far what objects need when they move or die;
// the chain, its portals and its object arrays come with sector compilation, which is the only
// maker of sectors.
#pragma once

class CBaseObject;

class CSector {
 public:
  virtual ~CSector();
  // Files the object in the object arrays of the sectors it stands in.
  virtual void Refile(CBaseObject* object);
  // Takes the object out of every sector's object arrays.
  virtual void RemoveObject(CBaseObject* object);

  CSector* Next = nullptr;  // owned: deleting a sector deletes the rest of the chain
};
