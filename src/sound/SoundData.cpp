/*
 * Opens an instance's decoder over the compressed file it shares.
 */
#include "sound/SoundData.h"

bool CSoundData::OpenReader() {
  moreData = file && reader.Open(nullptr, reinterpret_cast<const uint8_t*>(file->data()),
                                 file->size());
  return moreData;
}
