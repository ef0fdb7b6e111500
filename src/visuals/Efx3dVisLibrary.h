// The library of loaded effect visualisations. So far the clear of start-up's release and the
// two run-time switches that the application object's set-up clears.
#pragma once

class CEfx3dVisLibrary {
 public:
  void Clear();  // deletes every loaded visualisation

  bool SwitchA = false;
  bool SwitchB = false;
};

extern CEfx3dVisLibrary gEfx3dVisLibrary;
