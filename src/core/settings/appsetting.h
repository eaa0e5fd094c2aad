// SPDX-License-Identifier: GPL-3.0-or-later
// The program's persistent settings ("Tarvik.ini" in the working directory at start) and the
// current interface language, served by one process-wide object.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/incidents/incidentthresholds.h"
#include "core/settings/inifile.h"
#include "core/settings/language.h"
#include "core/settings/secretstore.h"
#include "core/settings/settingkeys.h"

// A window's screen rectangle; right and bottom are exclusive.
struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The sizes the user gave the panes by dragging their gaps, as the smallest window (800 x 560)
// has them; the window scales them to its size.
struct PaneSizes {
  double mapWidth = 240;
  double mapHeight = 240;
  double groupListHeight = 120;
};

// The map pages' addresses as the readers below give them.
struct MapAddresses {
  std::string google;          // ReadGoogleUrl
  std::string china;           // ReadChinaUrl
  std::string chinaConverter;  // ReadChinaConverterUrl
  std::string osmTiles;        // ReadOsmTileUrl
};

// The proxy the map's page loads go through, as stored ([PROXY]).
struct ProxySetting {
  int status = 0;  // 0 none, 1 HTTP, 2 SOCKS5
  std::string host;
  std::string port;  // decimal text
  std::string user;
  std::string password;  // opened (stored sealed)
};

class CAppSetting {
 public:
  // The process-wide object, created on the first call from the working directory of that
  // moment; its file path never changes afterwards.
  static CAppSetting& GetInstance();
  // Where the process-wide object keeps its file, when set before the first GetInstance; the
  // working directory's "Tarvik.ini" otherwise. False (and nothing changes) once it exists.
  static bool SetInstancePath(const std::string& iniPath);

  // A settings object on the given file, with the proxy password key at keyPath. The
  // process-wide one uses IniPathInWorkingDirectory() and CSecretStore::DefaultKeyPath().
  explicit CAppSetting(std::string iniPath, std::string keyPath = CSecretStore::DefaultKeyPath());
  CAppSetting(const CAppSetting&) = delete;
  CAppSetting& operator=(const CAppSetting&) = delete;

  // "<current working directory>/Tarvik.ini"; "Tarvik.ini" alone when the directory is unknown.
  static std::string IniPathInWorkingDirectory();

  const std::string& GetIniPath() const { return m_ini.GetPath(); }

  uint16_t GetLangId() const;
  static uint16_t GetDefaultLangId() { return kEnglishLangId; }
  static int GetLanguageCount() { return kLanguageCount; }
  int GetLanguageIndex() const;
  static std::string GetLanguageCode(int index);                // empty outside 0..15
  static std::string GetLanguageName(const std::string& code);  // empty for an unknown code
  // Makes entry index current and writes its code to UI/LANGID; false for an index outside
  // 0..15 (nothing changes) or when the file cannot be written.
  bool SaveLanguage(int index);
  // SaveLanguage(index) when the file names no language yet (a first start); false otherwise.
  bool SaveLanguageIfUnset(int index);

  // 0 Google map page, 1 China map page, 2 OpenStreetMap page; 2 when the file has no MAP
  // key or one out of range, since the Google page needs an address the user must obtain first.
  int ReadMapKind();
  bool SaveMapKind(int kind);
  bool ReadMapEnable();
  bool SaveMapEnable(bool enable);
  bool ReadGsensorEnable();
  bool SaveGsensorEnable(bool enable);
  std::string ReadFolder();  // empty when the stored folder no longer exists
  bool SaveFolder(const std::string& folder);
  // Where clips are saved; empty when none was chosen yet or it no longer exists.
  std::string ReadClipFolder();
  bool SaveClipFolder(const std::string& folder);
  std::string ReadGoogleUrl();
  bool SaveGoogleUrl(const std::string& url);
  // The China page's map-script address (with its access key) and its converter-script
  // address; empty means no China map.
  std::string ReadChinaUrl();
  bool SaveChinaUrl(const std::string& url);
  std::string ReadChinaConverterUrl();
  bool SaveChinaConverterUrl(const std::string& url);
  // The OpenStreetMap page's tiles (see settings/tilesource.h): an address template, an MBTiles
  // file or a tile folder; the public tile server when the key is missing or holds a value the
  // map cannot use (a trace line says which), empty (no tiles) when the key is present but empty.
  // The China addresses and the tiles are at most kMaxTileUrlBytes long; a longer value reads
  // as not set (the default).
  std::string ReadOsmTileUrl();
  bool SaveOsmTileUrl(const std::string& url);
  // All four at once, for the map.
  MapAddresses ReadMapAddresses();
  static constexpr const char* kDefaultOsmTileUrl = settingkey::kDefaultOsmTileUrl;

  int ReadProxyStatus();  // 0 none, 1 HTTP, 2 SOCKS5
  bool SaveProxyStatus(int status);
  std::string ReadProxyUrl();
  bool SaveProxyUrl(const std::string& url);
  std::string ReadProxyPort();
  bool SaveProxyPort(const std::string& port);
  std::string ReadProxyUser();
  bool SaveProxyUser(const std::string& user);
  // The password is stored sealed (see CSecretStore). A value stored in clear by an older
  // version is returned as it is and sealed in the file on the spot; one longer than the read
  // buffer (255 characters) is returned cut and left in the file untouched, so the full value
  // is never replaced by a cut copy. A sealed value that cannot
  // be opened (key lost) reads as empty.
  std::string ReadProxyPassword();
  // False, and nothing stored, when the password cannot be sealed.
  bool SaveProxyPassword(const std::string& password);
  // The whole proxy for a module that uses it; with status 0 the rest is left empty (and is not
  // read, so a password still stored in clear stays as it is until a proxy is used).
  ProxySetting ReadProxy();

  // Reads the saved placement and brings it inside the primary screen's work area of the given size
  // (width and height of at least 800 x 560 where the screen allows). Always true.
  bool ReadWindowRect(WindowRect& rect, int screenWidth, int screenHeight);
  // The same inside an area that may lie anywhere on the virtual desktop (also at negative x).
  bool ReadWindowRect(WindowRect& rect, const WindowRect& area);
  bool SaveWindowRect(const WindowRect& rect);
  // [PANES] MapWidth, MapHeight, GroupListHeight; a missing, unreadable or absurd
  // value gives its default.
  PaneSizes ReadPaneSizes() const;
  bool SavePaneSizes(const PaneSizes& sizes);

  // The incident rules' thresholds from [EVENTS] (ImpactG, ImpactWindowMs, SpeedChangeKmh,
  // SpeedWindowMs, HorizontalG, HorizontalMs, SwerveDeg, SwerveWindowMs, SwerveMinKmh,
  // MergeMs). A missing key, or one that is not a number above zero (a decimal point, never a
  // comma), keeps its default: a threshold of 0 would report every sample. A window outside
  // its range (kImpactWindowRange and the rest) is held to the range's nearer end. Each value
  // that was not used as written is traced and, with problems given, described there in one
  // line.
  IncidentThresholds ReadIncidentThresholds(std::vector<std::string>* problems = nullptr) const;

  // path = documentsFolder + "/Tarvik/KML/", created when missing. False when documentsFolder
  // is empty (path empty then) or the folder cannot be created.
  static bool GetKmlFolder(const std::string& documentsFolder, std::string& path);

 private:
  // One key of the table (settingkeys.h): an integer held to its values (fallback for the
  // key's default), a flag, a text, a number; and writing one.
  int ReadInt(const SettingKey& key) const { return ReadInt(key, key.defaultInt); }
  int ReadInt(const SettingKey& key, int fallback) const;
  bool ReadFlag(const SettingKey& key) const;
  std::string ReadText(const SettingKey& key) const { return ReadText(key, key.defaultText); }
  std::string ReadText(const SettingKey& key, const std::string& fallback) const;
  double ReadNumber(const SettingKey& key) const;
  bool Write(const SettingKey& key, int value);
  bool Write(const SettingKey& key, const std::string& value);
  bool WriteNumber(const SettingKey& key, double value);
  // A map page's address: the key's default in place of one longer than kMaxTileUrlBytes.
  std::string ReadMapAddress(const SettingKey& key);

  CIniFile m_ini;
  CSecretStore m_secrets;
  mutable std::mutex m_mutex;  // guards the three cached values below
  CLanguage m_Language;
  int m_iMapKind = 0;
  int m_iProxyStatus = 0;
};

// The program's own text with this id (101..212) in the current interface language, UTF-8; the
// English text when the language has none; empty when English has none either.
std::string LoadLangString(unsigned id);
