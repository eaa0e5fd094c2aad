// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ketraconfigdlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "app/boardnotes.h"
#include "app/clipsavecommand.h"
#include "core/settings/appsetting.h"
#include "core/settings/tilesource.h"
#include "stringids.h"
#include "widgets/customevents.h"

namespace {

constexpr std::array<unsigned, CKetraConfigDlg::kMapKindCount> kMapNameIds = {
    textid::kGoogleMap, textid::kChinaMap, textid::kOpenStreetMap};

// The provider address each map kind keeps in the settings, and the longest value the settings
// read back whole (bytes of UTF-8).
struct MapAddressAccess {
  // Pointers to members of CAppSetting, called on m_setting, so that one loop can read or save the
  // address of each kind.
  std::string (CAppSetting::*read)();
  bool (CAppSetting::*save)(const std::string&);
  int maxBytes;
};

// Position of the OpenStreetMap entry in both tables; it decides where the offline map button
// shows and which addresses are parsed as tile sources.
constexpr int kOsmKind = 2;

constexpr std::array<MapAddressAccess, CKetraConfigDlg::kMapKindCount> kMapAddresses = {{
    {&CAppSetting::ReadGoogleUrl, &CAppSetting::SaveGoogleUrl, 255},
    {&CAppSetting::ReadChinaUrl, &CAppSetting::SaveChinaUrl, 1023},
    {&CAppSetting::ReadOsmTileUrl, &CAppSetting::SaveOsmTileUrl, 1023},
}};

// http or https with a host, and nothing a script statement or a request line would split on.
bool IsWebAddress(const QString& text) {
  if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
      !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    return false;
  }
  for (QChar c : text) {
    if (c.isSpace() || c.category() == QChar::Other_Control) return false;
  }
  QUrl url(text, QUrl::TolerantMode);
  return url.isValid() && !url.host().isEmpty();
}

bool IsTooLong(const QString& text, int maxCharacters) {
  // Two limits apply: characters, counted as whole code points, and bytes of UTF-8. A host of 97
  // characters at three bytes each meets the first limit but takes 291 bytes, over the 255 that
  // can be read back, so it is too long.
  return text.toUcs4().size() > maxCharacters ||
         text.toUtf8().size() > CKetraConfigDlg::kMaxStoredText;
}

}  // namespace

CKetraConfigDlg::CKetraConfigDlg(QWidget* owner)
    : CKetraConfigDlg(owner, CAppSetting::GetInstance()) {}

// The settings are kept by reference and must outlive the dialog. Build has to run before
// LoadValues, which writes into the widgets.
CKetraConfigDlg::CKetraConfigDlg(QWidget* owner, CAppSetting& setting)
    : QDialog(owner), m_setting(setting), m_pOwner(owner) {
  Build();
  LoadValues();
}

QString CKetraConfigDlg::Text(unsigned id) const {
  // The language is asked from the settings on each call and not remembered here, so ApplyLanguage
  // has to save before it relabels.
  return QString::fromStdString(LoadLangStringFor(m_setting.GetLangId(), id));
}

void CKetraConfigDlg::Build() {
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
  };

  // Map and language: a list with its Apply button each.
  m_pMapGroup = named(new QGroupBox(this), "mapGroup");
  m_pMapList = named(new QComboBox(m_pMapGroup), "mapList");
  m_pMapApply = named(new QPushButton(m_pMapGroup), "mapApply");
  m_pLanguageGroup = named(new QGroupBox(this), "languageGroup");
  m_pLanguageList = named(new QComboBox(m_pLanguageGroup), "languageList");
  m_pLanguageApply = named(new QPushButton(m_pLanguageGroup), "languageApply");
  for (auto [group, list, apply] :
       {std::tuple{m_pMapGroup, m_pMapList, m_pMapApply},
        std::tuple{m_pLanguageGroup, m_pLanguageList, m_pLanguageApply}}) {
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(14, 16, 14, 14);
    box->setSpacing(12);
    list->setMinimumWidth(150);
    apply->setAutoDefault(false);
    box->addWidget(list);
    box->addWidget(apply, 0, Qt::AlignLeft);
    box->addStretch(1);
  }

  // Proxy: type and the four values, labels right-aligned.
  m_pProxyGroup = named(new QGroupBox(this), "proxyGroup");
  m_pProxyType = named(new QComboBox(m_pProxyGroup), "proxyType");
  m_pHostEdit = named(new QLineEdit(m_pProxyGroup), "proxyHost");
  m_pPortEdit = named(new QLineEdit(m_pProxyGroup), "proxyPort");
  m_pUserEdit = named(new QLineEdit(m_pProxyGroup), "proxyUser");
  m_pPasswordEdit = named(new QLineEdit(m_pProxyGroup), "proxyPassword");
  m_pPortEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));
  m_pPasswordEdit->setEchoMode(QLineEdit::Password);
  m_pTypeLabel = new QLabel(m_pProxyGroup);
  m_pHostLabel = new QLabel(m_pProxyGroup);
  m_pPortLabel = new QLabel(m_pProxyGroup);
  m_pUserLabel = new QLabel(m_pProxyGroup);
  m_pPasswordLabel = new QLabel(m_pProxyGroup);
  auto* form = new QFormLayout(m_pProxyGroup);
  form->setContentsMargins(14, 16, 14, 14);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(8);
  form->addRow(m_pTypeLabel, m_pProxyType);
  form->addRow(m_pHostLabel, m_pHostEdit);
  form->addRow(m_pPortLabel, m_pPortEdit);
  form->addRow(m_pUserLabel, m_pUserEdit);
  form->addRow(m_pPasswordLabel, m_pPasswordEdit);
  m_pHostEdit->setMinimumWidth(180);

  // The provider address; "URL:" is the same in every language.
  m_pUrlLabel = named(new QLabel(QStringLiteral("URL:"), this), "urlLabel");
  m_pUrlEdit = named(new QLineEdit(this), "urlEdit");
  m_pUrlEdit->setAccessibleName(QStringLiteral("URL"));
  m_pUrlLabel->setBuddy(m_pUrlEdit);
  auto* urlRow = new QHBoxLayout;
  urlRow->setSpacing(10);
  urlRow->addWidget(m_pUrlLabel);
  urlRow->addWidget(m_pUrlEdit, 1);
  m_pOfflineMap = named(new QPushButton(this), "offlineMap");
  m_pOfflineMap->setAutoDefault(false);
  urlRow->addWidget(m_pOfflineMap);

  // The clip folder: shown, and changed only through the folder dialog.
  m_pClipLabel = named(new QLabel(this), "clipFolderLabel");
  m_pClipEdit = named(new QLineEdit(this), "clipFolder");
  m_pClipEdit->setReadOnly(true);
  m_pClipLabel->setBuddy(m_pClipEdit);
  m_pClipChange = named(new QPushButton(this), "clipFolderChange");
  m_pClipChange->setAutoDefault(false);
  auto* clipRow = new QHBoxLayout;
  clipRow->setSpacing(10);
  clipRow->addWidget(m_pClipLabel);
  clipRow->addWidget(m_pClipEdit, 1);
  clipRow->addWidget(m_pClipChange);

  m_pOk = named(new QPushButton(this), "ok");
  m_pCancel = named(new QPushButton(this), "cancel");
  m_pOk->setDefault(true);
  m_pCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_pOk);
  buttons->addWidget(m_pCancel);

  auto* groups = new QHBoxLayout;
  groups->setSpacing(12);
  groups->addWidget(m_pMapGroup);
  groups->addWidget(m_pLanguageGroup);
  groups->addWidget(m_pProxyGroup, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 14);
  layout->setSpacing(16);
  layout->addLayout(groups);
  layout->addLayout(urlRow);
  layout->addLayout(clipRow);
  layout->addLayout(buttons);

  connect(m_pMapApply, &QPushButton::clicked, this, &CKetraConfigDlg::OnMapApply);
  connect(m_pLanguageApply, &QPushButton::clicked, this, &CKetraConfigDlg::OnLanguageApply);
  connect(m_pOk, &QPushButton::clicked, this, &CKetraConfigDlg::accept);
  connect(m_pCancel, &QPushButton::clicked, this, &CKetraConfigDlg::reject);
  connect(m_pOfflineMap, &QPushButton::clicked, this, &CKetraConfigDlg::OnChooseOfflineMap);
  connect(m_pClipChange, &QPushButton::clicked, this, &CKetraConfigDlg::OnChangeClipFolder);
  connect(m_pMapList, &QComboBox::currentIndexChanged, this,
          &CKetraConfigDlg::OnMapSelectionChanged);
  connect(m_pProxyType, &QComboBox::currentIndexChanged, this,
          &CKetraConfigDlg::OnProxyTypeChanged);
}

// The list entries are loaded once, in the language the dialog starts in.
void CKetraConfigDlg::LoadValues() {
  for (int i = 0; i < CAppSetting::GetLanguageCount(); ++i) {
    const LanguageEntry* entry = GetLanguageEntry(i);
    m_pLanguageList->addItem(QString::fromUtf8(entry ? entry->displayName : ""));
  }
  m_pLanguageList->setCurrentIndex(m_setting.GetLanguageIndex());
  Relabel();

  for (int kind = 0; kind < kMapKindCount; ++kind) {
    m_strUrlsRead[kind] = QString::fromStdString((m_setting.*kMapAddresses[kind].read)());
    m_strUrls[kind] = m_strUrlsRead[kind];
  }
  m_iMap = m_setting.ReadMapKind();
  int mapEntry = m_iMap >= 0 && m_iMap < kMapKindCount ? m_iMap : 0;
  {
    QSignalBlocker quiet(m_pMapList);
    for (unsigned id : kMapNameIds) m_pMapList->addItem(Text(id));
    m_pMapList->setCurrentIndex(mapEntry);
  }
  OnMapSelectionChanged(mapEntry);

  int status = m_setting.ReadProxyStatus();
  {
    QSignalBlocker quiet(m_pProxyType);
    for (unsigned id : {textid::kNoProxy, textid::kProxyHttp, textid::kProxySocks5})
      m_pProxyType->addItem(Text(id));
    m_pProxyType->setCurrentIndex(status >= 0 && status < m_pProxyType->count() ? status : 0);
  }
  OnProxyTypeChanged(m_pProxyType->currentIndex());

  m_pHostEdit->setText(QString::fromStdString(m_setting.ReadProxyUrl()));
  m_pPortEdit->setText(QString::fromStdString(m_setting.ReadProxyPort()));
  m_pUserEdit->setText(QString::fromStdString(m_setting.ReadProxyUser()));
  m_pPasswordEdit->setText(QString::fromStdString(m_setting.ReadProxyPassword()));
  m_strClipFolderRead = QString::fromStdString(m_setting.ReadClipFolder());
  m_pClipEdit->setText(m_strClipFolderRead);
}

void CKetraConfigDlg::Relabel() {
  setWindowTitle(Text(textid::kConfigCaption));
  m_pOk->setText(Text(textid::kOk));
  m_pCancel->setText(Text(textid::kCancel));
  m_pMapApply->setText(Text(textid::kApply));
  m_pLanguageApply->setText(Text(textid::kApply));
  m_pMapGroup->setTitle(Text(textid::kSelectMap));
  m_pLanguageGroup->setTitle(Text(textid::kSelectLanguage));
  m_pOfflineMap->setText(Text(textid::kChooseOfflineMap));
  m_pProxyGroup->setTitle(Text(textid::kProxy));
  m_pClipLabel->setText(Text(textid::kClipFolder));
  m_pClipChange->setText(Text(textid::kChangeFolder));
  m_pClipEdit->setAccessibleName(Text(textid::kClipFolder).remove(QLatin1Char(':')).trimmed());
  m_pClipChange->setAccessibleName(Text(textid::kChangeFolder));
  // Room around the caption in every language: some are much longer than "Apply".
  for (QPushButton* button : {m_pOk, m_pCancel, m_pMapApply, m_pLanguageApply}) {
    button->setMinimumWidth(
        std::max(88, button->fontMetrics().horizontalAdvance(button->text()) + 32));
  }
  m_pMapList->setAccessibleName(Text(textid::kSelectMap));
  m_pLanguageList->setAccessibleName(Text(textid::kSelectLanguage));
  const std::pair<QLabel*, QWidget*> rows[] = {{m_pTypeLabel, m_pProxyType},
                                               {m_pHostLabel, m_pHostEdit},
                                               {m_pPortLabel, m_pPortEdit},
                                               {m_pUserLabel, m_pUserEdit},
                                               {m_pPasswordLabel, m_pPasswordEdit}};
  const unsigned ids[] = {textid::kProxyType, textid::kProxyHost, textid::kProxyPort,
                          textid::kProxyUser, textid::kProxyPassword};
  for (size_t i = 0; i < std::size(rows); ++i) {
    QString text = Text(ids[i]);
    rows[i].first->setText(text);
    rows[i].first->setBuddy(rows[i].second);
    // Spoken without the trailing colon of the label.
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)) ||
           text.endsWith(QLatin1Char(' '))) {
      text.chop(1);
    }
    rows[i].second->setAccessibleName(text);
  }
}

// An empty selection has index -1 and counts as kind 0.
int CKetraConfigDlg::SelectedMapKind() const { return std::max(0, m_pMapList->currentIndex()); }

// The address edit belongs to the selected kind; what was typed for another kind is kept for OK.
void CKetraConfigDlg::OnMapSelectionChanged(int index) {
  // The typed text must be put away before the edit is overwritten, while m_iUrlKind still names
  // the old kind. Going from kind 0 to 2 stores the edit in slot 0, then shows slot 2. On the
  // first call m_iUrlKind is -1 and nothing is stored.
  if (m_iUrlKind >= 0) m_strUrls[m_iUrlKind] = m_pUrlEdit->text();
  m_iUrlKind = index >= 0 && index < kMapKindCount ? index : -1;
  m_pUrlEdit->setText(m_iUrlKind >= 0 ? m_strUrls[m_iUrlKind] : QString());
  m_pUrlLabel->setVisible(m_iUrlKind >= 0);
  m_pUrlEdit->setVisible(m_iUrlKind >= 0);
  m_pOfflineMap->setVisible(m_iUrlKind == kOsmKind);
}

QString CKetraConfigDlg::AskOfflineMapFile(const QString& startFolder) {
  return QFileDialog::getOpenFileName(
      this, Text(textid::kChooseOfflineMap).remove(QLatin1Char('&')), startFolder,
      Text(textid::kOfflineMapFiles) + QStringLiteral(" (*.mbtiles *.png *.jpg *.jpeg)"));
}

// An MBTiles file becomes "mbtiles:<file>"; one tile of a folder laid out as <z>/<x>/<y>.<ext>
// becomes the folder's template.
void CKetraConfigDlg::OnChooseOfflineMap() {
  QString current = m_pUrlEdit->text();
  QString start;
  // The file dialog opens where the present offline map lies: the folder of the MBTiles file, or
  // the part of a template before its first brace, so "/maps/{z}/{x}/{y}.png" starts in "/maps/".
  // For other text, such as a web address, the start folder stays empty.
  if (current.startsWith(QLatin1String("mbtiles:")))
    start = QFileInfo(current.mid(8)).path();
  else if (current.startsWith(QLatin1Char('/')))
    start = current.left(current.indexOf(QLatin1Char('{')));
  QString file = AskOfflineMapFile(start);
  if (file.isEmpty()) return;
  QFileInfo info(file);
  QString value;
  if (info.suffix().compare(QLatin1String("mbtiles"), Qt::CaseInsensitive) == 0) {
    value = QStringLiteral("mbtiles:") + info.absoluteFilePath();
  } else {
    const QStringList parts = info.absoluteFilePath().split(QLatin1Char('/'));
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,8}$"));
    // The last three parts must be numbers, with at least one folder above them.
    // "/maps/12/2200/1343.png" splits into an empty part, maps, 12, 2200 and 1343.png, five parts,
    // and becomes "/maps/{z}/{x}/{y}.png". "/12/2200/1343.png" has only four and does not count as
    // a tile folder.
    if (parts.size() >= 5 && number.match(parts[parts.size() - 3]).hasMatch() &&
        number.match(parts[parts.size() - 2]).hasMatch() &&
        number.match(info.completeBaseName()).hasMatch()) {
      value = parts.mid(0, parts.size() - 3).join(QLatin1Char('/')) +
              QStringLiteral("/{z}/{x}/{y}.") + info.suffix();
    } else {
      value = info.absoluteFilePath();  // refused with its reason on OK
    }
  }
  // Only the edit changes here; the value is checked and stored by OK, like a typed one.
  m_pUrlEdit->setText(value);
}

QString CKetraConfigDlg::AskClipFolder(const QString& startFolder) {
  return CClipSaveCommand::AskClipFolder(this, Text(textid::kClipFolder), startFolder);
}

void CKetraConfigDlg::OnChangeClipFolder() {
  const QString folder = AskClipFolder(m_pClipEdit->text());
  if (!folder.isEmpty()) m_pClipEdit->setText(QDir(folder).absolutePath());
}

void CKetraConfigDlg::OnProxyTypeChanged(int index) {
  // Index 0 is "no proxy", and -1 counts the same. Disabled edits keep their text, which OK still
  // checks and saves.
  bool on = index > 0;
  for (QLineEdit* edit : {m_pHostEdit, m_pPortEdit, m_pUserEdit, m_pPasswordEdit}) {
    edit->setEnabled(on);
  }
}

void CKetraConfigDlg::PostToOwner(int type, int wParam) {
  // The event queue takes ownership of the event and delivers it when the event loop runs, not
  // during this call. Without an owner, or once it is destroyed, nothing is posted.
  if (m_pOwner) QCoreApplication::postEvent(m_pOwner, new CTarvikEvent(type, wParam, 0));
}

void CKetraConfigDlg::OnMapApply() {
  // Also run by accept(). It updates m_iMap, so GetMapKind gives the applied kind even if the
  // dialog is cancelled afterwards.
  m_iMap = SelectedMapKind();
  m_setting.SaveMapKind(m_iMap);
  PostToOwner(WM_MAP_KIND_CHANGED, m_iMap);
}

void CKetraConfigDlg::ApplyLanguage(int index) {
  // Saved first, because Relabel fetches its texts in the language the settings report. Telling
  // the owner is left to the callers, since accept() does so only after everything is stored.
  m_setting.SaveLanguage(index);
  Relabel();
}

void CKetraConfigDlg::OnLanguageApply() {
  int index = m_pLanguageList->currentIndex();
  ApplyLanguage(index);
  PostToOwner(WM_LANGUAGE_CHANGED, index);
}

void CKetraConfigDlg::ShowWarning(const QString& text) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
  box.button(QMessageBox::Ok)->setText(Text(textid::kOk));
  box.exec();
}

bool CKetraConfigDlg::Refuse(QLineEdit* edit, const QString& text) {
  ShowWarning(text);
  // Reached once the modal warning is closed, so the focus lands on the faulty value with its text
  // selected for retyping. The result is false in every case, so ValidateInput can return this
  // call directly.
  edit->setFocus();
  edit->selectAll();
  return false;
}

// Values the map could not use are refused here rather than cut or misread later.
bool CKetraConfigDlg::ValidateInput() {
  if (m_iUrlKind >= 0) m_strUrls[m_iUrlKind] = m_pUrlEdit->text();
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    const QString& url = m_strUrls[kind];
    if (url == m_strUrlsRead[kind]) continue;
    if (url.isEmpty()) continue;  // no provider: the page shows no map, as the user asked
    const int maxBytes = kMapAddresses[kind].maxBytes;
    const bool tooLong = url.toUtf8().size() > maxBytes;
    QString problem;
    if (tooLong) {
      problem = Text(textid::kTooLong) + QLatin1Char(' ') + QString::number(maxBytes);
    } else if (kind == kOsmKind) {
      // The tiles follow the map library's template rules: a placeholder it cannot fill
      // ({apikey}, as provider pages write it) would stop the whole map page.
      TileSource source;
      switch (ParseTileSource(url.toStdString(), source)) {
        case TileUrlProblem::kNone:
          break;
        case TileUrlProblem::kUnknownPlaceholder:
          problem = Text(textid::kUnknownPlaceholder) + QLatin1Char(' ') +
                    QString::fromStdString(source.badPlaceholder);
          break;
        default:
          problem = Text(textid::kNotTileSource);
          break;
      }
    } else if (!IsWebAddress(url)) {
      problem = Text(textid::kNotWebAddress);
    }
    if (problem.isEmpty()) continue;
    m_pMapList->setCurrentIndex(kind);
    return Refuse(m_pUrlEdit, problem);
  }

  const std::pair<QLineEdit*, int> limits[] = {{m_pHostEdit, kMaxProxyHost},
                                               {m_pUserEdit, kMaxProxyUser},
                                               {m_pPasswordEdit, kMaxProxyPassword}};
  for (auto [edit, limit] : limits) {
    if (IsTooLong(edit->text(), limit)) {
      return Refuse(edit, Text(textid::kTooLong) + QLatin1Char(' ') + QString::number(limit));
    }
  }

  // No port is needed while no proxy is used; a port given must still be one.
  QString port = m_pPortEdit->text();
  bool ok = false;
  int value = port.toInt(&ok);
  bool portValid = ok && value >= 1 && value <= 65535;
  if (!portValid && (m_pProxyType->currentIndex() > 0 || !port.isEmpty())) {
    return Refuse(m_pPortEdit, Text(textid::kBadPort));
  }
  return true;
}

void CKetraConfigDlg::accept() {
  if (!ValidateInput()) return;
  // Sealing is the one step that can fail for reasons outside the dialog; it goes first so that
  // a failure leaves every setting as it was.
  if (!m_setting.SaveProxyPassword(m_pPasswordEdit->text().toStdString())) {
    ShowWarning(Text(textid::kPasswordNotSealed));
    return;
  }

  OnMapApply();
  int language = m_pLanguageList->currentIndex();
  ApplyLanguage(language);
  int mapEntry = m_setting.ReadMapKind();
  if (mapEntry >= 0 && mapEntry < m_pMapList->count()) m_pMapList->setCurrentIndex(mapEntry);

  m_setting.SaveProxyStatus(m_pProxyType->currentIndex());
  m_setting.SaveProxyUrl(m_pHostEdit->text().toStdString());
  m_setting.SaveProxyPort(m_pPortEdit->text().toStdString());
  m_setting.SaveProxyUser(m_pUserEdit->text().toStdString());
  if (m_iUrlKind >= 0) m_strUrls[m_iUrlKind] = m_pUrlEdit->text();
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    if (m_strUrls[kind] != m_strUrlsRead[kind]) {
      (m_setting.*kMapAddresses[kind].save)(m_strUrls[kind].toStdString());
    }
  }

  if (m_pClipEdit->text() != m_strClipFolderRead)
    m_setting.SaveClipFolder(m_pClipEdit->text().toStdString());

  PostToOwner(WM_LANGUAGE_CHANGED, language);
  QDialog::accept();
}
