// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/secretstore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/commonutil.h"
#include "core/trace.h"

namespace {

constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;

// Wipes the key from memory however the function using it returns.
struct Key {
  unsigned char bytes[kKeyBytes];
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

bool SodiumReady() { return sodium_init() >= 0; }

bool ReadExact(int fd, unsigned char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool LoadKey(const std::string& path, Key& key) {
  struct stat st {};
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) {
    if (errno != ENOENT) TRACE("secret key file %s cannot be opened\n", path.c_str());
    return false;
  }
  // A key others can read protects nothing; it is closed to them before it is used, and not
  // used at all when that is impossible.
  if ((st.st_mode & 077) != 0) {
    if (::fchmod(fd, 0600) != 0) {
      TRACE("secret key file %s is open to others and cannot be made private; not used\n",
            path.c_str());
      ::close(fd);
      return false;
    }
    TRACE("secret key file %s was open to others; made private (0600)\n", path.c_str());
  }
  bool ok = st.st_size == static_cast<off_t>(kKeyBytes) && ReadExact(fd, key.bytes, kKeyBytes);
  ::close(fd);
  if (!ok) TRACE("secret key file %s is not a key\n", path.c_str());
  return ok;
}

// Writes a fresh key beside the final name and links it into place, so that the key file is
// complete whenever it exists and a key another process created meanwhile is never replaced
// (values sealed with it would become unreadable).
bool CreateKey(const std::string& path, Key& key) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  randombytes_buf(key.bytes, kKeyBytes);
  std::string tmp = path + ".new" + std::to_string(::getpid());
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    TRACE("cannot create secret key file %s\n", path.c_str());
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, key.bytes, kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  int linked = ::link(tmp.c_str(), path.c_str());
  int linkErrno = errno;
  if (linked != 0 && linkErrno != EEXIST) {
    // File systems without hard links: move it into place if the name is still free.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT &&
        ::rename(tmp.c_str(), path.c_str()) == 0) {
      return true;
    }
  }
  ::unlink(tmp.c_str());
  if (linked == 0) return true;
  // Someone else was first: use their key.
  return linkErrno == EEXIST && LoadKey(path, key);
}

}  // namespace

CSecretStore::CSecretStore(std::string keyPath) : m_strKeyPath(std::move(keyPath)) {}

std::string CSecretStore::DefaultKeyPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.config";
  } else {
    return std::string();
  }
  return base + "/TarvikPlayer/secret.key";
}

bool CSecretStore::IsProtected(const std::string& stored) {
  return std::string_view(stored).substr(0, std::char_traits<char>::length(kPrefix)) == kPrefix;
}

bool CSecretStore::Protect(const std::string& plain, std::string& out) {
  if (m_strKeyPath.empty() || !SodiumReady()) return false;
  Key key;
  if (!LoadKey(m_strKeyPath, key)) {
    struct stat st {};
    // An existing key that cannot be read is never replaced: that would orphan what it sealed.
    if (::stat(m_strKeyPath.c_str(), &st) == 0 || !CreateKey(m_strKeyPath, key)) return false;
  }

  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 plain.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key.bytes);

  std::string b64(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  b64.resize(std::char_traits<char>::length(b64.c_str()));
  out = kPrefix + b64;
  return true;
}

bool CSecretStore::Unprotect(const std::string& stored, std::string& plain) const {
  if (!IsProtected(stored) || m_strKeyPath.empty() || !SodiumReady()) return false;
  std::string_view b64 = std::string_view(stored).substr(std::char_traits<char>::length(kPrefix));
  std::vector<unsigned char> box(b64.size());
  size_t boxLen = 0;
  if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &boxLen, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return false;
  }
  Key key;
  if (!LoadKey(m_strKeyPath, key)) return false;
  size_t textLen = boxLen - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  std::string text(textLen, '\0');
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char*>(text.data()), box.data() + crypto_secretbox_NONCEBYTES,
          boxLen - crypto_secretbox_NONCEBYTES, box.data(), key.bytes) != 0) {
    return false;
  }
  plain = std::move(text);
  return true;
}
