// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file in a folder of the test's own, written whole and read back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runprocess.h"
#include "tempdir.h"

namespace tarvik::test {

class SettingsFileTest : public ::testing::Test {
 protected:
  void Put(const std::string& content) const { std::ofstream(ini_, std::ios::binary) << content; }
  std::string Get() const { return ReadFileText(ini_); }

  TempDir tmp_;
  const std::string dir_ = tmp_.path();
  const std::string ini_ = dir_ + "/Tarvik.ini";
};

}  // namespace tarvik::test
