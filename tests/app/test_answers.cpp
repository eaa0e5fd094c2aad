// SPDX-License-Identifier: GPL-3.0-or-later
// What the window answers after an action: a snapshot and a card with unreadable files leave a
// note on the board that goes by itself (no box to click away, so the folder's countdown goes
// on), a finished copy says how many files went where, and the "Open folder" of a result
// message opens that folder on the desktop.
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/appstrings.h"
#include "app/boardnotes.h"
#include "recordingcard.h"
#include "widgets/statusboardstatic.h"
#include "widgets/tarvikgrouplistctrl.h"
#include "stringids.h"
#include "windowtestutil.h"
#include "xdisplay.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

CStatusBoardStatic* Board(CTarvikDlg& w) {
  return static_cast<CStatusBoardStatic*>(w.GetControl(IDC_STATUS_BOARD));
}

// Takes the file addresses the desktop would be asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(Answers, ASnapshotLeavesANoteWithItsFileNameThatGoesByItself) {
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(DemoCard()));
  ASSERT_TRUE(WaitPlaying(*w));
  // A picture must have been shown before it can be saved (a slow build starts the clock
  // before the first one).
  ASSERT_TRUE(WaitFor([&] { return Engine(*w).GetTime() > 1000; }));
  QTemporaryDir folder;
  w->snapshotPath = folder.filePath(QStringLiteral("Frame at the crossing.png"));
  w->boxes.clear();
  w->OnSnapshot();
  EXPECT_TRUE(w->boxes.empty()) << (w->boxes.empty() ? "" : w->boxes[0].text);
  ASSERT_TRUE(fs::exists(w->snapshotPath.toStdString()));
  CStatusBoardStatic* board = Board(*w);
  EXPECT_TRUE(board->isVisible());
  EXPECT_TRUE(board->IsNote());
  EXPECT_EQ(board->GetText().toStdString(),
            SubstitutePath(LangStd(textid::kSnapshotSaved), "Frame at the crossing.png"));
  EXPECT_EQ(board->accessibleName(), board->GetText());
  EXPECT_TRUE(Engine(*w).IsPlaying());
  EXPECT_TRUE(WaitFor([&] { return !board->isVisible(); }, boardnote::kNoteMs + 20000));
}

// FILE0001 cut short, FILE0002 empty, FILE0003 random bytes: the folder opens, the note names
// how many files could not be read, and the first readable recording starts after the
// countdown as it does on any folder.
TEST(Answers, OpeningAFolderWithDamagedFilesSaysHowManyOnTheBoard) {
  QTemporaryDir dir;
  const std::string media = dir.path().toStdString() + "/DCIM/100MEDIA/";
  fs::create_directories(media);
  const std::string demo = DemoCard() + "/DCIM/100MEDIA/";
  fs::copy_file(demo + "FILE0004.MP4", media + "FILE0004.MP4");
  {
    std::ifstream in(demo + "FILE0001.MP4", std::ios::binary);
    std::string head(4800 * 1000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(media + "FILE0001.MP4", std::ios::binary) << head;
  }
  std::ofstream(media + "FILE0002.MP4").close();
  {
    std::ofstream random(media + "FILE0003.MP4", std::ios::binary);
    uint32_t x = 2463534242u;
    for (int i = 0; i < 300000; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      random.put(static_cast<char>(x));
    }
  }
  auto w = MakeWindow();
  w->boxes.clear();
  w->OpenPath(dir.path());
  const int damaged = w->GetLibrary().GetScanReport().damaged;
  ASSERT_GE(damaged, 2);
  EXPECT_TRUE(w->boxes.empty());
  CStatusBoardStatic* board = Board(*w);
  EXPECT_TRUE(board->isVisible());
  EXPECT_EQ(board->GetText().toStdString(),
            SubstitutePath(LangStd(textid::kUnreadFilesListed), std::to_string(damaged)));
  EXPECT_TRUE(WaitPlaying(*w));
}

// A copy that ends says how many files went into which folder; its "Open folder" opens it.
TEST(Answers, AFinishedCopySaysHowManyAndOpensTheFolder) {
  QTemporaryDir dir;
  const std::string card = dir.path().toStdString() + "/card";
  tarvik::test::RecordingSpec small;
  small.mediaBytes = 64 << 10;
  for (int i = 0; i < 2; ++i)
    tarvik::test::WriteRecording(card + "/DCIM/100MEDIA/FILE000" + std::to_string(i + 1) + ".MP4",
                                 1781000000 + 60 * i, 60000, small);
  const std::string target = dir.path().toStdString() + "/backup";
  fs::create_directories(target);
  auto w = MakeWindow();
  w->OpenPath(QString::fromStdString(card));
  w->OnStop();
  ASSERT_EQ(w->GetLibrary().GetGroups().size(), 1u);
  static_cast<CTarvikGroupListCtrl*>(w->GetControl(IDC_GROUP_LIST))->SetCheck(0, true);
  OpenedUrls opened;
  w->boxes.clear();
  w->boxAnswers = {MsgBoxResult::OpenFolder};
  w->copyFolder = target;
  w->OnSaveAs();
  ASSERT_TRUE(WaitFor([&] { return !w->IsCopyRunning() && !w->boxes.empty(); }));
  ASSERT_EQ(w->boxes.size(), 1u);
  EXPECT_EQ(w->boxes[0].buttons, MsgBoxButtons::OkOpenFolder);
  const QString text = boardnote::CopyFinishedText(2, QString::fromStdString(target));
  EXPECT_EQ(w->boxes[0].text, text.toStdString());
  EXPECT_TRUE(text.contains(QString::fromStdString(target)));
  EXPECT_FALSE(text.contains(QLatin1String("%s")));
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(target)));
}

// The real message box: its "Open folder" button, pressed with the pointer, is told apart from
// OK; a plain message has no such button.
TEST(Answers, TheOpenFolderButtonOfTheRealMessageBox) {
  tarvik::test::WindowManager manager;
  ASSERT_TRUE(manager.Ready()) << manager.Error();
  auto w = MakeWindow();
  struct Case {
    MsgBoxButtons buttons;
    unsigned press;  // the caption of the button the pointer presses
    MsgBoxResult expected;
    bool openShown;
  };
  const Case cases[] = {
      {MsgBoxButtons::OkOpenFolder, textid::kOpenFolder, MsgBoxResult::OpenFolder, true},
      {MsgBoxButtons::OkOpenFolder, 107, MsgBoxResult::Ok, true},
      {MsgBoxButtons::Ok, 107, MsgBoxResult::Ok, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Lang(c.press).toStdString());
    bool openShown = false;
    QTimer::singleShot(0, [&] {
      QMessageBox* box = nullptr;
      WaitFor([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible();
      });
      ASSERT_NE(box, nullptr);
      QPushButton* press = nullptr;
      for (QPushButton* b : box->findChildren<QPushButton*>()) {
        if (b->text() == Lang(textid::kOpenFolder)) openShown = true;
        if (b->text() == Lang(c.press)) press = b;
      }
      if (!press || !WaitFor([&] { return box->isActiveWindow(); })) {
        ADD_FAILURE() << "no such button, or the box never took the focus";
        box->reject();  // the test goes on instead of waiting on the box for ever
        return;
      }
      const QPoint at = press->mapToGlobal(press->rect().center());
      QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()),
                                                    QString::number(at.y()), "click", "1"});
    });
    const MsgBoxResult answer =
        w->CTarvikDlg::MessageBox("Saved in /tmp/x", "Clip", c.buttons, MsgBoxIcon::None);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(openShown, c.openShown);
  }
}

}  // namespace

#include "test_answers.moc"
