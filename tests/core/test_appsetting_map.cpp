// SPDX-License-Identifier: GPL-3.0-or-later
// The map settings: the stored map kind, the China page's script addresses and the tile template
// of the OpenStreetMap page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/appsetting.h"
#include "settingsfile.h"

namespace fs = std::filesystem;

namespace {

class MapSettingTest : public tarvik::test::SettingsFileTest {};

TEST_F(MapSettingTest, MapKindDefaultsToOpenStreetMapAndKeepsAStoredKind) {
  struct Case {
    const char* file;
    int kind;
  } cases[] = {
      {"", 2},                    // no file
      {"[UI]\nLANGID=ENG\n", 2},  // no MAP key
      {"[UI]\nMAP=0\n", 0},       // a stored Google kind stays
      {"[UI]\nMAP=1\n", 1},
      {"[UI]\nMAP=2\n", 2},
      {"[UI]\nMAP=3\n", 2},  // out of range: not set
      {"[UI]\nMAP=-1\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(ini_);
    if (*c.file) Put(c.file);
    CAppSetting s(ini_, dir_ + "/key");
    EXPECT_EQ(s.ReadMapKind(), c.kind);
  }
  CAppSetting s(ini_, dir_ + "/key");
  ASSERT_TRUE(s.SaveMapKind(2));
  EXPECT_EQ(s.ReadMapKind(), 2);
  ASSERT_TRUE(s.SaveMapKind(9));
  EXPECT_EQ(s.ReadMapKind(), 2);
}

TEST_F(MapSettingTest, ProviderAddressesReadBackAndTileUrlHasADefault) {
  CAppSetting s(ini_, dir_ + "/key");
  EXPECT_EQ(s.ReadChinaUrl(), "");
  EXPECT_EQ(s.ReadChinaConverterUrl(), "");
  EXPECT_EQ(s.ReadOsmTileUrl(), "https://tile.openstreetmap.org/{z}/{x}/{y}.png");

  const std::string longKey(300, 'k');  // longer than the ordinary text settings keep
  ASSERT_TRUE(s.SaveChinaUrl("https://maps.example/api?v=2.0&ak=" + longKey));
  ASSERT_TRUE(s.SaveChinaConverterUrl("https://maps.example/convertor.js"));
  ASSERT_TRUE(s.SaveOsmTileUrl("http://127.0.0.1:8080/{z}/{x}/{y}.png"));
  CAppSetting again(ini_, dir_ + "/key");
  EXPECT_EQ(again.ReadChinaUrl(), "https://maps.example/api?v=2.0&ak=" + longKey);
  EXPECT_EQ(again.ReadChinaConverterUrl(), "https://maps.example/convertor.js");
  EXPECT_EQ(again.ReadOsmTileUrl(), "http://127.0.0.1:8080/{z}/{x}/{y}.png");

  // A present but empty template switches the tiles off; it must not fall back to the default.
  ASSERT_TRUE(again.SaveOsmTileUrl(""));
  EXPECT_EQ(CAppSetting(ini_, dir_ + "/key").ReadOsmTileUrl(), "");
  EXPECT_NE(Get().find("[OSM]\nTileUrl=\n"), std::string::npos);
}

}  // namespace
