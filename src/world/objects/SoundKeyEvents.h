// The events and script methods of an animation's sound keys, fired on the object the animation
// plays on. Main thread.
#pragma once

#include <cstdint>

class CBaseObject;
class CSoundKeyBlockList;

// The reference block's keys over the range (CSoundKeyBlock::FireKeys): each key's event
// notifies the object, then its script method runs on it. False when the object is gone after
// one of them; true for no object.
bool FireKeys(const CSoundKeyBlockList& keys, CBaseObject* object, int64_t from, int64_t to);
