// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a secret (the proxy password) out of the settings file in clear: it is sealed with
// libsodium's secretbox under a random key that belongs to the user and lives in a file of its
// own (mode 0600) in the user's configuration folder.
#pragma once

#include <string>

class CSecretStore {
 public:
  // Every protected value starts with this; anything else is taken as a plain, older value.
  static constexpr const char* kPrefix = "tvsb1:";

  explicit CSecretStore(std::string keyPath);

  // $XDG_CONFIG_HOME/TarvikPlayer/secret.key, or ~/.config/TarvikPlayer/secret.key.
  // Empty when neither the variable nor a home folder is known.
  static std::string DefaultKeyPath();

  static bool IsProtected(const std::string& stored);

  // The protected form of plain, creating the key on first use. False (and out untouched) when
  // the key cannot be created or read; the caller must then not store anything.
  bool Protect(const std::string& plain, std::string& out);

  // The plain text of a protected value. False when the key is missing or the value was not
  // sealed with it; never creates a key.
  bool Unprotect(const std::string& stored, std::string& plain) const;

  const std::string& GetKeyPath() const { return m_strKeyPath; }

 private:
  std::string m_strKeyPath;
};
