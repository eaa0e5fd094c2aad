// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/aboutdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

#include "app/appstrings.h"
#include "core/settings/appsetting.h"
#include "stringids.h"
#include "widgets/imageresource.h"

#ifndef TARVIK_VERSION
// Used when the build defines no version; the box then shows 0.0.0.0.
#define TARVIK_VERSION "0.0.0"
#endif

QString AboutVersionLine(const QString& version) {
  // Missing parts stay 0, parts after the fourth are ignored, and toInt turns a part that is not a
  // number into 0, so "1.2b.3" becomes 1.0.3.0.
  int numbers[4] = {0, 0, 0, 0};
  const QStringList parts = version.split(QLatin1Char('.'));
  for (int i = 0; i < 4 && i < parts.size(); ++i) numbers[i] = parts[i].toInt();
  return QString::asprintf("Tarvik, Version %d.%d.%d.%d", numbers[0], numbers[1], numbers[2],
                           numbers[3]);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  // The text is the menu entry's; as a caption it shows no mnemonic.
  setWindowTitle(CaptionText(Lang(textid::kAboutMenu)));
  setWindowIcon(AppIcon());

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setPixmap(LoadPixmapResource(ImageType::Icon, 128, QSize(48, 48), devicePixelRatioF()));
  icon->setFixedSize(48, 48);
  icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  m_pVersion = new QLabel(AboutVersionLine(QStringLiteral(TARVIK_VERSION)), this);
  m_pVersion->setObjectName(QStringLiteral("version"));
  m_pVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = m_pVersion->font();
  bold.setBold(true);
  m_pVersion->setFont(bold);

  m_pNotice = new QLabel(Lang(textid::kAboutNotice), this);
  m_pNotice->setObjectName(QStringLiteral("notice"));
  m_pNotice->setWordWrap(true);

  auto* ok = new QPushButton(Lang(textid::kOk), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(18);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(m_pVersion, 0, 1);
  grid->addWidget(m_pNotice, 1, 1, Qt::AlignTop);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 14, 14);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);
  // As tall as the wrapped notice (the product line and the licence) needs in the language.
  setFixedSize(420, std::max(160, layout->totalHeightForWidth(420)));
}

QString CAboutDlg::GetVersionText() const { return m_pVersion->text(); }
QString CAboutDlg::GetNoticeText() const { return m_pNotice->text(); }
