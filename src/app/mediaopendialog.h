// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog behind "Open": a whole drive (a mounted removable volume), one recording file, or a
// folder of recordings.
#pragma once

#include <QDialog>
#include <QString>

#include "app/volumelist.h"

class CAppSetting;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CMediaOpenDialog : public QDialog {
  Q_OBJECT

 public:
  // What GetOpenMode returns.
  static constexpr int kOpenDisk = 0;
  static constexpr int kOpenFolder = 1;
  static constexpr int kOpenFile = 2;

  // The mounted volumes of this machine, the process-wide settings.
  explicit CMediaOpenDialog(QWidget* parent = nullptr);
  // The given volumes and settings.
  CMediaOpenDialog(const VolumeList& volumes, CAppSetting& setting, QWidget* parent = nullptr);

  // kOpenDisk, kOpenFolder or kOpenFile; valid after OK.
  int GetOpenMode() const;
  QString GetDrive() const { return m_strDrive; }  // the whole mount path
  QString GetFile() const { return m_strFile; }    // full path
  QString GetFolder() const { return m_strFolder; }

  // What an accepted browse does: remember the choice, show it and check its radio button.
  // SelectFolder also stores the folder as the remembered "Folder" setting.
  void SelectFile(const QString& path);
  void SelectFolder(const QString& path);

  void accept() override;

 private:
  // The radio group's numbering, which differs from GetOpenMode's.
  enum Mode { kModeDisk = 0, kModeFile = 1, kModeFolder = 2 };

  void Build(const VolumeList& volumes);
  void CheckModeRadio(QRadioButton* radio);
  int ModeFromRadios() const;
  void UpdateOkButton();
  void OnBrowseFile();
  void OnBrowseFolder();
  QString Text(unsigned id) const;

  CAppSetting& m_setting;
  int m_nMode = kModeFile;
  QString m_strDrive;
  QString m_strFile;
  QString m_strFolder;

  QRadioButton* m_pDiskRadio = nullptr;
  QRadioButton* m_pFileRadio = nullptr;
  QRadioButton* m_pFolderRadio = nullptr;
  QComboBox* m_pDriveList = nullptr;
  QLineEdit* m_pFileEdit = nullptr;
  QLineEdit* m_pFolderEdit = nullptr;
  QPushButton* m_pFileBrowse = nullptr;
  QPushButton* m_pFolderBrowse = nullptr;
  QDialogButtonBox* m_pButtons = nullptr;
};
