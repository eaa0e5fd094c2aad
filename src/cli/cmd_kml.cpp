#include <cstdio>

#include "commands.h"

int RunKml(const Args&) {
  std::fputs("tarvik-cli: kml is not available yet\n", stderr);
  return 2;
}
