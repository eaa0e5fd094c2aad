#include <cstdio>

#include "commands.h"

int RunScan(const Args&) {
  std::fputs("tarvik-cli: scan is not available yet\n", stderr);
  return 2;
}
