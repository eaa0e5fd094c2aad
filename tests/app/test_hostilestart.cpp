// SPDX-License-Identifier: GPL-3.0-or-later
// The program starts and plays whatever its disks and its offline map do: on a full cache disk
// (the software GL writes its shader cache through a mapped file below $XDG_CACHE_HOME, and on a
// disk without room the first shader it stored used to end the program with SIGBUS), and with
// an MBTiles file that never answers (which used to hold the window up for good).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "core/settings/appsetting.h"
#include "democard.h"
#include "guitestmain.h"
#include "programtestutil.h"
#include "smallfilesystem.h"

namespace {

const tarvik::test::GuiTestProgram kProgram(
    {.application = tarvik::test::GuiTestSetup::Application::Core});

TEST(Program, PlaysAndSaysSoWhenTheCacheDiskIsFull) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display";
  // A tmpfs of 2 MB, filled to the last byte: room for folders and empty files, none for data.
  tarvik::test::SmallFileSystem cache(2048);
  if (!cache.Available()) GTEST_SKIP() << "a full disk needs a tmpfs mount (the superuser)";
  cache.Fill();
  QTemporaryDir home;
  QProcessEnvironment env = programtest::Environment(home.path());
  env.insert("XDG_CACHE_HOME", QString::fromStdString(cache.path()));
  env.remove("MESA_SHADER_CACHE_DISABLE");
  env.remove("MESA_SHADER_CACHE_DIR");
  QProcess tarvik;
  tarvik.setProcessEnvironment(env);
  tarvik.setWorkingDirectory(home.path());
  tarvik.start(programtest::kProgram, {QString::fromStdString(tarvik::test::DemoCard())});
  ASSERT_TRUE(tarvik.waitForStarted(10000));

  QByteArray err = programtest::ReadUntilPlaying(tarvik);
  EXPECT_TRUE(err.contains("libvlc_MediaPlayerPlaying")) << err.toStdString();
  std::string said = LoadLangString(374);
  said.replace(said.find("%s"), 2, cache.path());
  EXPECT_TRUE(err.contains(QByteArray::fromStdString(said))) << err.toStdString();

  tarvik.terminate();
  ASSERT_TRUE(tarvik.waitForFinished(30000));
  err += tarvik.readAllStandardError();
  EXPECT_EQ(tarvik.exitStatus(), QProcess::NormalExit) << err.right(2000).toStdString();
  EXPECT_EQ(tarvik.exitCode(), 0) << err.right(2000).toStdString();
}

TEST(Program, PlaysWhenItsOfflineMapNeverAnswers) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString map = home.filePath("endless.mbtiles");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(map.toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                   "tile_row INTEGER, tile_data BLOB);"
                   "CREATE VIEW metadata AS SELECT 'name' AS name, (WITH RECURSIVE r(n) AS "
                   "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r) AS value;",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(QDir().mkpath(home.path() + "/config/TarvikPlayer"));
  std::ofstream((home.path() + "/config/TarvikPlayer/Tarvik.ini").toStdString())
      << "[UI]\nMAP=2\n[OSM]\nTileUrl=mbtiles:" << map.toStdString() << "\n";
  QProcess tarvik;
  tarvik.setProcessEnvironment(programtest::Environment(home.path()));
  tarvik.setWorkingDirectory(home.path());
  tarvik.start(programtest::kProgram, {QString::fromStdString(tarvik::test::DemoCard())});
  ASSERT_TRUE(tarvik.waitForStarted(10000));

  QByteArray err = programtest::ReadUntilPlaying(tarvik);
  EXPECT_TRUE(err.contains("libvlc_MediaPlayerPlaying")) << err.toStdString();
  const QDeadlineTimer said(60000);
  while (!err.contains("offline map not shown") && !said.hasExpired() &&
         tarvik.state() == QProcess::Running) {
    tarvik.waitForReadyRead(500);
    err += tarvik.readAllStandardError();
  }
  EXPECT_TRUE(err.contains("did not answer within")) << err.toStdString();

  tarvik.terminate();
  ASSERT_TRUE(tarvik.waitForFinished(30000));
  EXPECT_EQ(tarvik.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tarvik.exitCode(), 0);
}

}  // namespace
