// SPDX-License-Identifier: GPL-3.0-or-later
// Alone in its file, so that a program with a main() of its own does not pull it in.
#include "guitestmain.h"

int main(int argc, char** argv) { return tarvik::test::RunGuiTests(argc, argv); }
