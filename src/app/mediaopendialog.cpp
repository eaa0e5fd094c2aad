// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mediaopendialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/applicationlook.h"
#include "app/folderdialog.h"
#include "core/settings/appsetting.h"
#include "stringids.h"

namespace {}  // namespace

CMediaOpenDialog::CMediaOpenDialog(QWidget* parent)
    : CMediaOpenDialog(SelectVolumes(ReadMountedVolumes(), CurrentUserName()),
                       CAppSetting::GetInstance(), parent) {}

// The settings are kept by reference and must outlive the dialog; volumes is read only while Build
// runs.
CMediaOpenDialog::CMediaOpenDialog(const VolumeList& volumes, CAppSetting& setting, QWidget* parent)
    : QDialog(parent), m_setting(setting) {
  Build(volumes);
}

QString CMediaOpenDialog::Text(unsigned id) const {
  return QString::fromStdString(LoadLangStringFor(m_setting.GetLangId(), id));
}

void CMediaOpenDialog::Build(const VolumeList& volumes) {
  setWindowTitle(Text(textid::kSelectMedia));
  setMinimumWidth(560);

  m_pDiskRadio = new QRadioButton(Text(textid::kDisk), this);
  m_pFileRadio = new QRadioButton(Text(textid::kFile), this);
  m_pFolderRadio = new QRadioButton(Text(textid::kFolder), this);
  m_pDiskRadio->setObjectName(QStringLiteral("diskRadio"));
  m_pFileRadio->setObjectName(QStringLiteral("fileRadio"));
  m_pFolderRadio->setObjectName(QStringLiteral("folderRadio"));
  for (QRadioButton* radio : {m_pDiskRadio, m_pFileRadio, m_pFolderRadio}) {
    radio->setStyleSheet(QLatin1String(DarkRadioStyleSheet()));
  }

  m_pDriveList = new QComboBox(this);
  m_pDriveList->setObjectName(QStringLiteral("driveList"));
  m_pDriveList->setAccessibleName(Text(textid::kDisk));
  for (const VolumeEntry& entry : volumes.entries) {
    m_pDriveList->addItem(QString::fromStdString(entry.text),
                          QString::fromStdString(entry.mountPath));
  }
  m_pDriveList->setCurrentIndex(volumes.preselected);
  m_pDriveList->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  auto makePathEdit = [this](const char* name, unsigned captionId) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setAccessibleName(Text(captionId));
    edit->setMinimumWidth(360);
    return edit;
  };
  m_pFileEdit = makePathEdit("fileEdit", textid::kFile);
  m_pFolderEdit = makePathEdit("folderEdit", textid::kFolder);

  auto makeBrowse = [this](const char* name, unsigned captionId) {
    auto* button = new QPushButton(QStringLiteral("…"), this);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setFixedWidth(40);
    button->setToolTip(Text(captionId));
    button->setAccessibleName(Text(captionId));
    return button;
  };
  m_pFileBrowse = makeBrowse("fileBrowse", textid::kFile);
  m_pFolderBrowse = makeBrowse("folderBrowse", textid::kSelectFolder);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  grid->addWidget(m_pDiskRadio, 0, 0);
  grid->addWidget(m_pDriveList, 0, 1, 1, 2);
  grid->addWidget(m_pFileRadio, 1, 0);
  grid->addWidget(m_pFileEdit, 1, 1);
  grid->addWidget(m_pFileBrowse, 1, 2);
  grid->addWidget(m_pFolderRadio, 2, 0);
  grid->addWidget(m_pFolderEdit, 2, 1);
  grid->addWidget(m_pFolderBrowse, 2, 2);
  grid->setColumnStretch(1, 1);

  m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  for (auto [which, id] : {std::pair{QDialogButtonBox::Ok, textid::kOk},
                           std::pair{QDialogButtonBox::Cancel, textid::kCancel}}) {
    QPushButton* button = m_pButtons->button(which);
    button->setText(Text(id));
    button->setIcon(QIcon());
    button->setMinimumWidth(
        std::max(88, button->fontMetrics().horizontalAdvance(button->text()) + 32));
  }
  connect(m_pButtons, &QDialogButtonBox::accepted, this, &CMediaOpenDialog::accept);
  connect(m_pButtons, &QDialogButtonBox::rejected, this, &CMediaOpenDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 14);
  layout->setSpacing(18);
  layout->addLayout(grid);
  layout->addWidget(m_pButtons);

  // The remembered folder is what the folder edit shows, so it is also what Folder opens.
  m_strFolder = QString::fromStdString(m_setting.ReadFolder());
  m_pFolderEdit->setText(m_strFolder);

  for (QRadioButton* radio : {m_pDiskRadio, m_pFileRadio, m_pFolderRadio}) {
    connect(radio, &QRadioButton::toggled, this, [this] { UpdateOkButton(); });
  }
  connect(m_pDriveList, &QComboBox::activated, this, [this] { CheckModeRadio(m_pDiskRadio); });
  connect(m_pDriveList, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
  connect(m_pFileBrowse, &QPushButton::clicked, this, &CMediaOpenDialog::OnBrowseFile);
  connect(m_pFolderBrowse, &QPushButton::clicked, this, &CMediaOpenDialog::OnBrowseFolder);

  CheckModeRadio(m_pFileRadio);
}

void CMediaOpenDialog::CheckModeRadio(QRadioButton* radio) {
  radio->setChecked(true);
  m_nMode = ModeFromRadios();
  // Needed although toggled does the same: a radio already checked emits nothing, as when the
  // first file is chosen with the file radio on.
  UpdateOkButton();
}

int CMediaOpenDialog::ModeFromRadios() const {
  if (m_pDiskRadio->isChecked()) return kModeDisk;
  if (m_pFolderRadio->isChecked()) return kModeFolder;
  return kModeFile;
}

// OK stays off until the checked source names something to open; otherwise the window would
// open nothing (or, for an empty file path, scan the working directory).
void CMediaOpenDialog::UpdateOkButton() {
  bool hasChoice = false;
  // Asks the radios, not m_nMode, because toggled arrives inside setChecked, before CheckModeRadio
  // has stored the new mode.
  switch (ModeFromRadios()) {
    case kModeDisk:
      hasChoice = !m_pDriveList->currentData().toString().isEmpty();
      break;
    case kModeFile:
      hasChoice = !m_strFile.isEmpty();
      break;
    case kModeFolder:
      hasChoice = !m_strFolder.isEmpty();
      break;
  }
  m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(hasChoice);
}

int CMediaOpenDialog::GetOpenMode() const {
  // The two numberings swap file and folder: kModeFile is 1 but kOpenFile is 2, so m_nMode cannot
  // be returned as it is.
  switch (m_nMode) {
    case kModeDisk:
      return kOpenDisk;
    case kModeFolder:
      return kOpenFolder;
    default:
      return kOpenFile;
  }
}

void CMediaOpenDialog::SelectFile(const QString& path) {
  // Set before CheckModeRadio, whose OK test looks at m_strFile.
  m_strFile = path;
  m_pFileEdit->setText(path);
  CheckModeRadio(m_pFileRadio);
}

void CMediaOpenDialog::SelectFolder(const QString& path) {
  m_strFolder = path;
  m_pFolderEdit->setText(path);
  CheckModeRadio(m_pFolderRadio);
  // Stored at once, so the folder is remembered even when the dialog is then cancelled.
  m_setting.SaveFolder(path.toStdString());
}

void CMediaOpenDialog::OnBrowseFile() {
  QString start = m_strFile.isEmpty() ? m_strFolder : QFileInfo(m_strFile).path();
  QString path = QFileDialog::getOpenFileName(this, Text(textid::kSelectMedia), start);
  if (!path.isEmpty()) SelectFile(path);
}

void CMediaOpenDialog::OnBrowseFolder() {
  CFolderDialog dialog(Text(textid::kSelectFolder), QString::fromStdString(m_setting.ReadFolder()),
                       this);
  if (dialog.DoModal() == CFolderDialog::kOk) SelectFolder(dialog.GetFolderPath());
}

void CMediaOpenDialog::accept() {
  // accept can be called without the button, so the same condition is checked here.
  if (!m_pButtons->button(QDialogButtonBox::Ok)->isEnabled()) return;
  // A radio clicked directly has not updated m_nMode, and m_strDrive is filled nowhere else.
  m_nMode = ModeFromRadios();
  m_strDrive = m_pDriveList->currentData().toString();
  m_strFile = m_pFileEdit->text();
  QDialog::accept();
}
