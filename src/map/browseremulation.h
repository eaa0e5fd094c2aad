// The web-browser-control compatibility value of the original platform. The map runs on Qt
// WebEngine here, which needs no such registration, so the operation has nothing to do; it
// stays so that start-up keeps one place for it.
#pragma once

class CBrowserEmulation {
 public:
  // Does nothing on this platform: there is no system browser control whose document mode
  // could be chosen, and no version to warn about.
  void SetBrowserEmulation() {}
};
