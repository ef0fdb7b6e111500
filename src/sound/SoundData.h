// The Ogg data of a wave: the compressed file, shared by its master and every instance made from
// it and freed with the last of them, and, for an instance, its own decoder over it feeding its
// streaming buffer.
#pragma once

#include <memory>
#include <string>

#include "sound/OggStreamFeed.h"

class CSoundData : public COggStreamFeed {
 public:
  explicit CSoundData(std::shared_ptr<const std::string> file) : file(std::move(file)) {}

  // Opens the decoder at the start of the file's data.
  bool OpenReader();

  std::shared_ptr<const std::string> file;
  bool loop = false;      // a looping instance starts its data again when it ends
  bool finished = false;  // a one-shot whose data has ended: it plays silence until it expires

 protected:
  bool ContinueAfterEnd() override { return loop && OpenReader(); }
};
