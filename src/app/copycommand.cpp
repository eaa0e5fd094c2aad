// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/copycommand.h"

#include <QPushButton>
#include <algorithm>

#include "app/appstrings.h"
#include "app/boardnotes.h"
#include "app/copyworker.h"
#include "app/tarvikcontrols.h"
#include "core/library/videomountmgr.h"
#include "stringids.h"
#include "widgets/statusboardstatic.h"

CCopyCommand::CCopyCommand(QWidget& window, IMainWnd& mainWnd, CVideoMountMgr& library,
                           TarvikControls& controls, std::function<void()> done)
    : m_window(window),
      m_mainWnd(mainWnd),
      m_library(library),
      m_ui(controls),
      m_done(std::move(done)) {}

bool CCopyCommand::IsRunning() const { return m_pWorker && m_pWorker->IsRunning(); }

void CCopyCommand::Start(CopyPlan plan) {
  if (!m_pWorker) {
    m_pWorker = new CCopyWorker(this);
    connect(m_pWorker, &CCopyWorker::progress, this,
            [this](int percent) { ShowProgress(percent, true); });
    connect(m_pWorker, &CCopyWorker::finished, this, &CCopyCommand::OnFinished);
    m_pCancel = new QPushButton(Lang(textid::kCancel), &m_window);
    m_pCancel->setAccessibleName(Lang(textid::kCancel));
    // Above the board, which is a native window over the picture.
    m_pCancel->setAttribute(Qt::WA_NativeWindow);
    connect(m_pCancel, &QAbstractButton::clicked, this, &CCopyCommand::Cancel);
  }
  m_pCancel->setEnabled(true);
  m_pWorker->Start(std::move(plan));
  ShowProgress(0, true);
}

void CCopyCommand::Cancel() {
  if (!IsRunning()) return;
  m_pCancel->setEnabled(false);  // the copy stops within one chunk
  m_pWorker->Cancel();
}

void CCopyCommand::CancelAndWait() {
  if (m_pWorker) m_pWorker->CancelAndWait();
}

void CCopyCommand::OnFinished() {
  m_pCancel->hide();
  const CopyOutcome outcome = m_pWorker->Outcome();
  m_library.FinishCopy(outcome);
  if (m_done) m_done();
  if (outcome.cancelled || outcome.copied <= 0) return;
  const QString folder = QString::fromStdString(m_pWorker->Destination());
  if (m_mainWnd.MessageBox(boardnote::CopyFinishedText(outcome.copied, folder).toStdString(),
                           LangStd(textid::kCopyCaption), MsgBoxButtons::OkOpenFolder,
                           MsgBoxIcon::None) == MsgBoxResult::OpenFolder)
    boardnote::OpenFolder(folder);
}

void CCopyCommand::ShowProgress(int percent, bool show) {
  CStatusBoardStatic& statusBoard = *m_ui.statusBoard;
  if (!show) {
    statusBoard.hide();
    return;
  }
  statusBoard.show();
  statusBoard.raise();
  statusBoard.SetProgress(percent);
  if (!IsRunning()) return;
  // The Cancel button sits on the board's right end, wherever the layout put the board.
  const QRect board = statusBoard.geometry();
  const int width = std::max(m_pCancel->sizeHint().width(), board.height() * 3);
  m_pCancel->setGeometry(board.right() - width + 1, board.top(), width, board.height());
  m_pCancel->show();
  m_pCancel->raise();
}
