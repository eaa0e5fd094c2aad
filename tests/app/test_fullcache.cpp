// The program on a full cache disk: the software GL writes its shader cache through a mapped
// file below $XDG_CACHE_HOME, and on a disk without room the first shader it stores used to end
// the program with SIGBUS. It now plays, says the cache is full, and closes cleanly.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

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

}  // namespace
