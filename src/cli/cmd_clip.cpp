#include "commands.h"
int RunClip(const Args&) { return 2; }
