// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the program as a whole share: the real tarvik started as a user would, with
// a home folder of the test's own and its trace on the standard error.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace programtest {

inline constexpr char kProgram[] = TARVIK_BINARY_DIR "/src/app/tarvik";

// This process's environment, with HOME and the XDG folders below home and the trace on.
inline QProcessEnvironment Environment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CACHE_HOME", home + "/cache");
  env.insert("QT_LOGGING_RULES", "tarvik.trace.debug=true");
  return env;
}

// Reads the program's standard error until it reports playing, ends, or a generous minute has
// passed; all it read.
inline QByteArray ReadUntilPlaying(QProcess& tarvik) {
  QByteArray err;
  const QDeadlineTimer playing(60000);
  while (!err.contains("libvlc_MediaPlayerPlaying") && !playing.hasExpired() &&
         tarvik.state() == QProcess::Running) {
    tarvik.waitForReadyRead(500);
    err += tarvik.readAllStandardError();
  }
  return err;
}

}  // namespace programtest
