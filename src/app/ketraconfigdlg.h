// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog: map kind, interface language, the proxy the map page goes through,
// the map provider's address (for OpenStreetMap also an offline map, chosen as a file) and the
// folder clips are saved in. Map and language take effect through their Apply buttons; the
// proxy, the address and the clip folder are stored by OK. The
// owner learns of changes through posted events.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>

class CAppSetting;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CKetraConfigDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMapKindCount = 3;  // Google, China, OpenStreetMap
  // The longest proxy values the map's proxy set-up takes.
  static constexpr int kMaxProxyHost = 97;
  static constexpr int kMaxProxyUser = 47;
  static constexpr int kMaxProxyPassword = 47;
  // What the settings file reads back of one text value (bytes of UTF-8).
  static constexpr int kMaxStoredText = 255;

  // owner receives WM_MAP_KIND_CHANGED and WM_LANGUAGE_CHANGED (posted); it is also the
  // dialog's parent.
  explicit CKetraConfigDlg(QWidget* owner, CAppSetting& setting);
  explicit CKetraConfigDlg(QWidget* owner = nullptr);

  // The map kind chosen; read it after exec() returned Accepted.
  int GetMapKind() const { return m_iMap; }

  void accept() override;

 protected:
  // A refusal or failure the user must read; modal. Tests replace it.
  virtual void ShowWarning(const QString& text);
  // The file the user picks for an offline map (an MBTiles file, or one tile of a tile folder);
  // empty when cancelled. Tests replace it.
  virtual QString AskOfflineMapFile(const QString& startFolder);
  // The folder clips go into, chosen from startFolder; empty when cancelled. Tests replace it.
  virtual QString AskClipFolder(const QString& startFolder);

 private:
  void Build();
  void Relabel();
  void LoadValues();
  void OnMapApply();
  void OnLanguageApply();
  void ApplyLanguage(int index);
  void OnMapSelectionChanged(int index);
  void OnProxyTypeChanged(int index);
  void OnChooseOfflineMap();
  void OnChangeClipFolder();
  bool ValidateInput();
  bool Refuse(QLineEdit* edit, const QString& text);
  int SelectedMapKind() const;
  void PostToOwner(int type, int wParam);
  QString Text(unsigned id) const;

  CAppSetting& m_setting;
  QPointer<QObject> m_pOwner;
  int m_iMap = 0;
  int m_iUrlKind = -1;                           // the kind whose address the address edit shows
  std::array<QString, kMapKindCount> m_strUrls;  // per kind, as edited
  std::array<QString, kMapKindCount> m_strUrlsRead;  // per kind, as stored

  QGroupBox* m_pMapGroup = nullptr;
  QComboBox* m_pMapList = nullptr;
  QPushButton* m_pMapApply = nullptr;
  QGroupBox* m_pLanguageGroup = nullptr;
  QComboBox* m_pLanguageList = nullptr;
  QPushButton* m_pLanguageApply = nullptr;
  QGroupBox* m_pProxyGroup = nullptr;
  QLabel* m_pTypeLabel = nullptr;
  QComboBox* m_pProxyType = nullptr;
  QLabel* m_pHostLabel = nullptr;
  QLineEdit* m_pHostEdit = nullptr;
  QLabel* m_pPortLabel = nullptr;
  QLineEdit* m_pPortEdit = nullptr;
  QLabel* m_pUserLabel = nullptr;
  QLineEdit* m_pUserEdit = nullptr;
  QLabel* m_pPasswordLabel = nullptr;
  QLineEdit* m_pPasswordEdit = nullptr;
  QLabel* m_pUrlLabel = nullptr;
  QLineEdit* m_pUrlEdit = nullptr;
  QPushButton* m_pOfflineMap = nullptr;
  QLabel* m_pClipLabel = nullptr;
  QLineEdit* m_pClipEdit = nullptr;  // read-only: the folder is chosen with the button
  QPushButton* m_pClipChange = nullptr;
  QString m_strClipFolderRead;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
};
