// SPDX-License-Identifier: GPL-3.0-or-later
// The open-media dialog with its drive list, the folder dialog and the configuration dialog,
// driven as a user would under a real display.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/aboutdlg.h"
#include "app/appstrings.h"
#include "app/applicationlook.h"
#include "app/folderdialog.h"
#include "app/ketraconfigdlg.h"
#include "app/mediaopendialog.h"
#include "app/qttranslations.h"
#include "app/volumelist.h"
#include "core/settings/appsetting.h"
#include "guitestmain.h"
#include "widgets/customevents.h"

namespace fs = std::filesystem;

namespace {

// The application's look, set once at start-up as the program does.
const tarvik::test::GuiTestProgram kProgram({.withApplication = [] {
  // The look is applied once and leaves nothing to keep alive, hence the empty pointer.
  ApplyApplicationLook();
  return std::shared_ptr<void>();
}});

// ---------------------------------------------------------------------------------------------
// Drive list

struct VolumeCase {
  const char* name;
  std::vector<MountDescription> mounts;
  std::vector<std::string> texts;
  // Index into texts, so it counts in the sorted order and not in that of mounts; -1 when nothing
  // is offered.
  int preselected;
};

// The arguments stand in the order of MountDescription's fields. The defaults describe a ready,
// unlabelled volume without the removable flag, so a case spells out just what differs.
MountDescription Mount(const char* path, const char* device, const char* type,
                       const char* label = "", bool removable = false, bool ready = true) {
  return {path, device, type, label, removable, ready};
}

// The expected entries are sorted by mount path whatever the order of the input, and a volume
// without a label shows the last part of its path. The preselected entry is the last removable one
// after sorting. In the second case card, stick and Backup Disk get indices 0, 1 and 2, and only
// stick is removable, so 1 is expected.
TEST(VolumeList, OffersOnlyTheUsersRemovableAndExternalVolumes) {
  const VolumeCase cases[] = {
      {"typical desktop",
       {Mount("/", "/dev/nvme0n1p2", "ext4", "system"),
        Mount("/boot/efi", "/dev/nvme0n1p1", "vfat", "EFI"),
        Mount("/media/anna/CAMCARD", "/dev/sdb1", "vfat", "CAM", true),
        Mount("/media/anna/1234-ABCD", "/dev/sdc1", "exfat", "", true),
        Mount("/media/anna/nas", "server:/export", "nfs4"),
        Mount("/run/user/1000", "tmpfs", "tmpfs")},
       {"/media/anna/1234-ABCD    [1234-ABCD]", "/media/anna/CAMCARD    [CAM]"},
       1},
      {"external disk without the removable flag, and a removable one elsewhere",
       {Mount("/run/media/anna/Backup Disk", "/dev/sdd1", "ext4", "Backup", false),
        Mount("/mnt/stick", "/dev/sde1", "vfat", "STICK", true),
        Mount("/media/anna/card", "/dev/sdf1", "vfat", "", false)},
       {"/media/anna/card    [card]", "/mnt/stick    [STICK]",
        "/run/media/anna/Backup Disk    [Backup]"},
       1},
      {"nothing flagged removable: the last entry is preselected",
       {Mount("/media/anna/B", "/dev/sdb1", "ext4", "", false),
        Mount("/media/anna/A", "/dev/sdc1", "ext4", "", false)},
       {"/media/anna/A    [A]", "/media/anna/B    [B]"},
       1},
      {"never the system, another user's media, network, pseudo or unready mounts",
       {Mount("/", "/dev/sda2", "ext4", "", true),  // a system installed on a stick
        Mount("/home", "/dev/sda3", "ext4", "", true), Mount("/media/anna", "/dev/sdb1", "vfat"),
        Mount("/media/bob/THEIRS", "/dev/sdc1", "vfat", "THEIRS", false),
        Mount("/media/anna/share", "//nas/share", "cifs"),
        Mount("/media/anna/remote", "anna@host:", "fuse.sshfs"),
        Mount("/media/anna/gone", "/dev/sdg1", "vfat", "GONE", true, false),
        Mount("/media/anna/snap", "/dev/loop3", "squashfs"),
        Mount("/run/media/anna/iso", "/dev/sr0", "iso9660", "DVD", true),
        Mount("/media/anna/ntfs", "/dev/sdh1", "fuseblk", "Windows", false)},
       {"/media/anna/ntfs    [Windows]", "/run/media/anna/iso    [DVD]"},
       1},
      {"no volumes", {Mount("/", "/dev/sda1", "ext4")}, {}, -1},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The user name decides whose media folders count. A removable volume elsewhere, such as the
    // stick under /mnt, is offered too, but the flag alone does not help the root or /home.
    VolumeList list = SelectVolumes(c.mounts, "anna");
    std::vector<std::string> texts;
    for (const VolumeEntry& e : list.entries) texts.push_back(e.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(list.preselected, c.preselected);
    // Searching backwards from position 0 can match only at the start of the text, so a result of
    // 0 means that the entry begins with its path.
    for (const VolumeEntry& e : list.entries) {
      // The entry keeps its whole mount path, blanks and all.
      EXPECT_EQ(e.text.rfind(e.mountPath + "    [", 0), 0u) << e.text;
    }
  }
}

// On this machine: whatever is mounted, the system's own file systems are never offered.
TEST(VolumeList, ThisMachinesMountsNeverOfferTheSystem) {
  std::vector<MountDescription> mounts = ReadMountedVolumes();
  // Proves that the mount table was really read. With an empty list the loop below would have
  // nothing to check and the test would pass without meaning.
  bool sawRoot = false;
  for (const MountDescription& m : mounts) sawRoot |= m.mountPath == "/";
  EXPECT_TRUE(sawRoot);
  for (const VolumeEntry& e : SelectVolumes(mounts, CurrentUserName()).entries) {
    EXPECT_NE(e.mountPath, "/");
    // Here the prefix search must not return 0: a path that merely contains /proc further along
    // would be allowed, one that starts with it fails.
    EXPECT_NE(e.mountPath.rfind("/proc", 0), 0u) << e.mountPath;
    EXPECT_NE(e.mountPath.rfind("/sys", 0), 0u) << e.mountPath;
    EXPECT_TRUE(fs::is_directory(e.mountPath)) << e.mountPath;
  }
}

// ---------------------------------------------------------------------------------------------
// Settings in a throw-away folder

class SettingsFixture : public ::testing::Test {
 protected:
  // Sets paths only; neither file exists until a test or the settings write it. The key is placed
  // in a subfolder that is not there yet either.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ini_ = dir_.filePath("Tarvik.ini").toStdString();
    key_ = dir_.filePath("config/secret.key").toStdString();
  }
  // Replaces the whole file. The temporary stream is closed at the end of the statement, so
  // settings opened on the next line see the complete text.
  void Put(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
  // Returns the raw bytes, so comparing them with what Put wrote shows whether a refused OK left
  // the file untouched.
  std::string Get() const {
    std::ifstream in(ini_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The folder and the files in it are removed together with the fixture, so no test sees the
  // settings of another.
  QTemporaryDir dir_;
  std::string ini_;
  std::string key_;
};

// ---------------------------------------------------------------------------------------------
// Open-media dialog

class MediaOpenDialogTest : public SettingsFixture {
 protected:
  static QPushButton* Ok(CMediaOpenDialog& d) {
    return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  }
  static QRadioButton* Radio(CMediaOpenDialog& d, const char* name) {
    return d.findChild<QRadioButton*>(name);
  }
};

// Walks through the three sources in one dialog and checks OK after each switch, since its state
// must follow the checked source and not the sum of what is filled in.
TEST_F(MediaOpenDialogTest, OkOnlyWhenTheCheckedSourceHasAChoice) {
  const std::string folder = dir_.filePath("card").toStdString();
  fs::create_directories(folder);
  const VolumeList twoVolumes =
      SelectVolumes({Mount("/media/anna/A", "/dev/sdb1", "vfat", "A", true),
                     Mount("/media/anna/B  two", "/dev/sdc1", "vfat", "B", false)},
                    "anna");
  struct Case {
    const char* name;
    VolumeList volumes;
    std::string rememberedFolder;
    // Whether OK is enabled with Disk checked, and below it the same for Folder. File needs no
    // column because no file is chosen in these cases.
    bool diskOk;
    bool folderOk;
  };
  const Case cases[] = {
      {"volumes and a remembered folder", twoVolumes, folder, true, true},
      {"neither", VolumeList{}, "", false, false},
      {"remembered folder no longer there", twoVolumes, folder + "/gone", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the settings and the dialog are created, so the remembered folder is there
    // when the dialog fills its fields. In the last case the path is not empty but was never
    // created, which must count as no choice.
    Put("[UI]\nFolder=" + c.rememberedFolder + "\n");
    CAppSetting setting(ini_, key_);
    CMediaOpenDialog dialog(c.volumes, setting);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select a media");
    // File is checked at the start, and no file is chosen yet.
    EXPECT_TRUE(Radio(dialog, "fileRadio")->isChecked());
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    Radio(dialog, "diskRadio")->click();
    EXPECT_EQ(Ok(dialog)->isEnabled(), c.diskOk);
    Radio(dialog, "folderRadio")->click();
    EXPECT_EQ(Ok(dialog)->isEnabled(), c.folderOk);
    Radio(dialog, "fileRadio")->click();
    EXPECT_FALSE(Ok(dialog)->isEnabled());
    // Return on a disabled OK does not close the dialog either.
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Visibility is the real proof here: the result is 0 both for a dialog that has not finished
    // and for a rejected one.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
  }
}

// Runs the dialog once per source over the same settings and checks the mode together with the
// path that belongs to it. Both folders are created first because a folder that does not exist
// does not enable OK.
TEST_F(MediaOpenDialogTest, EachSourceGivesItsModeAndPath) {
  const std::string remembered = dir_.filePath("old").toStdString();
  const std::string chosen = dir_.filePath("new folder").toStdString();
  fs::create_directories(remembered);
  fs::create_directories(chosen);
  Put("[UI]\nFolder=" + remembered + "\n");
  const VolumeList volumes =
      SelectVolumes({Mount("/media/anna/A", "/dev/sdb1", "vfat", "A", true),
                     Mount("/media/anna/B  two", "/dev/sdc1", "vfat", "", true),
                     Mount("/media/anna/C", "/dev/sdd1", "vfat", "", false)},
                    "anna");
  CAppSetting setting(ini_, key_);

  {  // Disk: the preselected entry is the last removable one; the whole mount path comes back.
    CMediaOpenDialog dialog(volumes, setting);
    dialog.show();
    auto* drives = dialog.findChild<QComboBox*>("driveList");
    // Sorted by path the entries are A, B and C. A and B are removable and C is not, so B is
    // preselected although C comes last.
    ASSERT_EQ(drives->count(), 3);
    EXPECT_EQ(drives->currentText(), "/media/anna/B  two    [B  two]");
    Radio(dialog, "diskRadio")->click();
    Ok(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetOpenMode(), CMediaOpenDialog::kOpenDisk);
    // The mount path must come back with its two blanks and without the label part of the list
    // entry.
    EXPECT_EQ(dialog.GetDrive(), "/media/anna/B  two");
  }
  {  // File: a chosen file checks File and comes back whole.
    CMediaOpenDialog dialog(volumes, setting);
    dialog.show();
    // Disk is checked first so that the test can see SelectFile move the choice back to File,
    // which is the starting state.
    Radio(dialog, "diskRadio")->click();
    dialog.SelectFile("/media/anna/A/DCIM/FILE0001.MP4");
    EXPECT_TRUE(Radio(dialog, "fileRadio")->isChecked());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("fileEdit")->text(), "/media/anna/A/DCIM/FILE0001.MP4");
    Ok(dialog)->click();
    EXPECT_EQ(dialog.GetOpenMode(), CMediaOpenDialog::kOpenFile);
    EXPECT_EQ(dialog.GetFile(), "/media/anna/A/DCIM/FILE0001.MP4");
  }
  {  // Folder: the remembered folder shown is the one opened.
    CMediaOpenDialog dialog(volumes, setting);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLineEdit*>("folderEdit")->text().toStdString(), remembered);
    Radio(dialog, "folderRadio")->click();
    Ok(dialog)->click();
    EXPECT_EQ(dialog.GetOpenMode(), CMediaOpenDialog::kOpenFolder);
    EXPECT_EQ(dialog.GetFolder().toStdString(), remembered);
  }
  {  // A folder chosen with the browse button is remembered for the next time, even on Cancel.
    CMediaOpenDialog dialog(volumes, setting);
    dialog.show();
    dialog.SelectFolder(QString::fromStdString(chosen));
    EXPECT_TRUE(Radio(dialog, "folderRadio")->isChecked());
    dialog.reject();
    // A second settings object reads the file again, so this checks what reached the disk and not
    // a value held in memory.
    EXPECT_EQ(CAppSetting(ini_, key_).ReadFolder(), chosen);
  }
}

// The folder dialog starts in the given folder and hands back what the user picked.
TEST_F(MediaOpenDialogTest, FolderDialogStartsInTheGivenFolderAndReturnsTheChoice) {
  const QString start = dir_.filePath("start");
  const QString pick = dir_.filePath("start/pick");
  fs::create_directories(pick.toStdString());
  struct Case {
    bool accept;
    int expected;
  };
  // The same dialog is run once accepted and once cancelled; cancelling must give an empty path
  // and not the folder it started in.
  for (Case c : {Case{true, CFolderDialog::kOk}, Case{false, CFolderDialog::kCancel}}) {
    CFolderDialog dialog("Select a folder", start, nullptr);
    QString shownDirectory;
    QString shownTitle;
    // DoModal blocks, so the user's part is queued beforehand and runs inside the event loop that
    // DoModal starts. The captured locals are still alive then, because DoModal has not returned.
    QTimer::singleShot(0, [&] {
      // The file dialog may not be active yet when the timer fires. The macro keeps processing
      // events and tries again for up to 20 seconds.
      QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()),
                               20000);
      auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      shownDirectory = fileDialog->directory().absolutePath();
      shownTitle = fileDialog->windowTitle();
      if (c.accept) {
        fileDialog->selectFile(pick);
        // accept() is public in QDialog but protected in QFileDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(fileDialog)->accept();
      } else {
        fileDialog->reject();
      }
    });
    EXPECT_EQ(dialog.DoModal(), c.expected);
    EXPECT_EQ(shownDirectory, start);
    EXPECT_EQ(shownTitle, "Select a folder");
    EXPECT_EQ(dialog.GetFolderPath(), c.accept ? pick : QString());
  }
}

// ---------------------------------------------------------------------------------------------
// Configuration dialog

// Records the warnings instead of showing them.
class TestConfigDlg : public CKetraConfigDlg {
 public:
  using CKetraConfigDlg::CKetraConfigDlg;
  std::vector<QString> warnings;
  QString offlineMapAnswer;  // what the file dialog would give
  QString clipFolderAnswer;  // what the folder dialog would give
  QString clipFolderStart;   // where it was asked to start

 protected:
  void ShowWarning(const QString& text) override { warnings.push_back(text); }
  QString AskOfflineMapFile(const QString&) override { return offlineMapAnswer; }
  QString AskClipFolder(const QString& start) override {
    clipFolderStart = start;
    return clipFolderAnswer;
  }
};

// Stands in for the main window as the dialog's parent and notes the two kinds of event the dialog
// reports, with type and first parameter, in order of arrival.
class Owner : public QWidget {
 public:
  std::vector<std::pair<int, std::intptr_t>> received;

 protected:
  bool event(QEvent* e) override {
    // Other events must still reach QWidget, or the parent would stop working as a normal widget.
    if (const int type = e->type(); type == WM_MAP_KIND_CHANGED || type == WM_LANGUAGE_CHANGED) {
      received.emplace_back(e->type(), static_cast<CTarvikEvent*>(e)->wParam());
      return true;
    }
    return QWidget::event(e);
  }
};

class ConfigDlgTest : public SettingsFixture {
 protected:
  // Looks a widget up by object name and type and names it when it is missing. The check is a
  // non-fatal one because a fatal assertion can be used only in functions that return nothing.
  template <typename T>
  static T* Find(CKetraConfigDlg& d, const char* name) {
    T* widget = d.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Inserting sends the text through the edit's length limit and validator as typing does, so a
  // field that cut its input would show up in the tests.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    edit->insert(text);
  }
  // The dialog posts its events, so they wait in the queue until this call hands over those meant
  // for the owner. The result holds everything since the last clear, not just the newest events.
  std::vector<std::pair<int, std::intptr_t>> Delivered(Owner& owner) {
    QCoreApplication::sendPostedEvents(&owner);
    return owner.received;
  }
  // A member of the fixture, so it outlives the dialogs created inside the tests, which are its
  // children.
  Owner owner_;
};

// Stored kinds outside 0 to 2 are brought to the nearest valid one: 7 shows as SOCKS5 and -3 as No
// proxy. The stored texts must appear even where the edits are disabled.
TEST_F(ConfigDlgTest, StartsFromTheStoredProxyKind) {
  struct Case {
    const char* status;
    const char* shown;
    bool editsEnabled;
  };
  const Case cases[] = {{"0", "No proxy", false},
                        {"1", "HTTP", true},
                        {"2", "SOCKS5", true},
                        {"7", "SOCKS5", true},  // the settings read it as 2, so does the map
                        {"-3", "No proxy", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Put(std::string("[UI]\nMAP=0\n[PROXY]\nstatus=") + c.status +
        "\nurl=10.0.0.1\nport=1080\nuser=bob\n[Google]\nUrl=https://maps.example/js?key=k\n");
    CAppSetting setting(ini_, key_);
    // The password goes in through the settings because the file keeps it in sealed form; the
    // other fields can be written as plain lines above.
    ASSERT_TRUE(setting.SaveProxyPassword("s3cret"));
    TestConfigDlg dialog(&owner_, setting);
    auto* type = Find<QComboBox>(dialog, "proxyType");
    EXPECT_EQ(type->currentText(), c.shown);
    for (const char* name : {"proxyHost", "proxyPort", "proxyUser", "proxyPassword"}) {
      EXPECT_EQ(Find<QLineEdit>(dialog, name)->isEnabled(), c.editsEnabled) << name;
    }
    EXPECT_EQ(Find<QLineEdit>(dialog, "proxyHost")->text(), "10.0.0.1");
    EXPECT_EQ(Find<QLineEdit>(dialog, "proxyPort")->text(), "1080");
    EXPECT_EQ(Find<QLineEdit>(dialog, "proxyUser")->text(), "bob");
    auto* password = Find<QLineEdit>(dialog, "proxyPassword");
    EXPECT_EQ(password->text(), "s3cret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(dialog, "urlEdit")->text(), "https://maps.example/js?key=k");
    EXPECT_EQ(dialog.windowTitle(), "Config");

    // Switching the kind enables or disables the edits and keeps their text.
    type->setCurrentIndex(c.editsEnabled ? 0 : 1);
    EXPECT_NE(Find<QLineEdit>(dialog, "proxyHost")->isEnabled(), c.editsEnabled);
    EXPECT_EQ(Find<QLineEdit>(dialog, "proxyHost")->text(), "10.0.0.1");
  }
}

TEST_F(ConfigDlgTest, OkStoresEverythingWithThePasswordSealed) {
  Put("[UI]\nMAP=0\n[PROXY]\nstatus=0\n");
  CAppSetting setting(ini_, key_);
  TestConfigDlg dialog(&owner_, setting);
  dialog.show();
  // A proxy kind is chosen before the fields are filled, as a user has to, because the edits are
  // disabled under No proxy.
  Find<QComboBox>(dialog, "proxyType")->setCurrentIndex(2);
  Type(Find<QLineEdit>(dialog, "proxyHost"), "proxy.example");
  Type(Find<QLineEdit>(dialog, "proxyPort"), "65535");
  Type(Find<QLineEdit>(dialog, "proxyUser"), "anna");
  // Blank, equals sign, semicolon and brackets have a meaning in an ini file, and the umlaut takes
  // more than one byte. All must survive being sealed, written and read back.
  Type(Find<QLineEdit>(dialog, "proxyPassword"), "pa ss=wörd;[x]");
  Type(Find<QLineEdit>(dialog, "urlEdit"), "https://maps.example/api/js?key=abc");
  Find<QPushButton>(dialog, "ok")->click();

  EXPECT_TRUE(dialog.warnings.empty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetMapKind(), 0);
  const std::string file = Get();
  // The readable part of the password must not occur anywhere in the file, and the next check
  // makes sure that something sealed was written in its place.
  EXPECT_EQ(file.find("wörd"), std::string::npos) << file;
  EXPECT_NE(file.find(std::string("password=") + CSecretStore::kPrefix), std::string::npos);
  CAppSetting reread(ini_, key_);
  EXPECT_EQ(reread.ReadProxyStatus(), 2);
  EXPECT_EQ(reread.ReadProxyUrl(), "proxy.example");
  EXPECT_EQ(reread.ReadProxyPort(), "65535");
  EXPECT_EQ(reread.ReadProxyUser(), "anna");
  EXPECT_EQ(reread.ReadProxyPassword(), "pa ss=wörd;[x]");
  EXPECT_EQ(reread.ReadGoogleUrl(), "https://maps.example/api/js?key=abc");
  EXPECT_EQ(reread.ReadMapKind(), 0);
  // The map kind first, then the language.
  using Events = std::vector<std::pair<int, std::intptr_t>>;
  // OK reports both settings even though neither was changed here, so the receiver must cope with
  // values it already has.
  EXPECT_EQ(Delivered(owner_), (Events{{WM_MAP_KIND_CHANGED, 0}, {WM_LANGUAGE_CHANGED, 0}}));
}

// Values on both sides of each limit are tried: port 65536 fails and 1 passes, a host of 98
// characters fails and 97 passes. A user name of 47 umlauts passes although it takes 94 bytes in
// UTF-8, so the limit counts characters and not bytes.
TEST_F(ConfigDlgTest, InputTheMapCannotUseIsRefusedAndNothingIsStored) {
  // The starting file is complete and valid, so in each case the one edited field is the only
  // possible reason for a refusal.
  const std::string stored =
      "[UI]\nMAP=0\n[PROXY]\nstatus=1\nurl=10.0.0.1\nport=8080\nuser=bob\n"
      "[Google]\nUrl=https://maps.example/js\n";
  struct Case {
    const char* field;
    QString value;
    unsigned message;  // string id; 0: accepted
  };
  const QString url = "urlEdit", host = "proxyHost", port = "proxyPort", user = "proxyUser";
  const Case cases[] = {
      {"urlEdit", "ftp://maps.example/js", 250},
      {"urlEdit", "javascript:alert(1)", 250},
      {"urlEdit", "https://", 250},
      {"urlEdit", "https://maps.example/js?a=1 b", 250},
      {"urlEdit", "https://maps.example/" + QString(300, 'x'), 252},
      {"urlEdit", "", 0},  // no provider at all is the user's choice
      {"urlEdit", "HTTP://Maps.Example/js?key=1&v=2", 0},
      {"proxyPort", "0", 251},
      {"proxyPort", "65536", 251},
      {"proxyPort", "", 251},
      {"proxyPort", "1", 0},
      {"proxyHost", QString(98, 'h'), 252},
      {"proxyHost", QString(97, 'h'), 0},
      {"proxyUser", QString(48, 'u'), 252},
      {"proxyUser", QString(47, QChar(0x00FC)), 0},
      {"proxyPassword", QString(48, 'p'), 252},
      {"proxyPassword", QString(47, 'p'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " = " << c.value.left(40).toStdString());
    Put(stored);
    CAppSetting setting(ini_, key_);
    TestConfigDlg dialog(&owner_, setting);
    // The owner is shared by the cases, so events from an accepted case before this one are taken
    // out and dropped. Otherwise the check for no events at the end would fail.
    Delivered(owner_);
    owner_.received.clear();
    dialog.show();
    auto* edit = Find<QLineEdit>(dialog, c.field);
    Type(edit, c.value);
    EXPECT_EQ(edit->text(), c.value);  // nothing is cut while typing or pasting
    Find<QPushButton>(dialog, "ok")->click();
    if (c.message == 0) {
      EXPECT_TRUE(dialog.warnings.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      continue;
    }
    ASSERT_EQ(dialog.warnings.size(), 1u);
    // Only the beginning is compared, because message 252 has the field's limit added at its end.
    EXPECT_TRUE(dialog.warnings[0].startsWith(
        QString::fromStdString(LoadLangStringFor(kEnglishLangId, c.message))))
        << dialog.warnings[0].toStdString();
    // The field name is wrapped in a QString so that the texts are compared and not two pointers.
    if (c.message == 252) {
      EXPECT_TRUE(dialog.warnings[0].endsWith(c.field == QString("urlEdit")     ? " 255"
                                              : c.field == QString("proxyHost") ? " 97"
                                                                                : " 47"));
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The file must be the same byte for byte, so not even the fields that were valid may have
    // been written.
    EXPECT_EQ(Get(), stored);
    EXPECT_TRUE(Delivered(owner_).empty());
  }
}

// The tile template and the China address: a placeholder the map library cannot fill, and values
// longer than the settings keep, are refused with a message that says which and how long.
TEST_F(ConfigDlgTest, TileTemplatesAndLongProviderAddressesTheMapCannotUseAreRefused) {
  const std::string stored = "[UI]\nMAP=2\n";
  // The address in front is 19 characters long, so 1004 are added to reach exactly 1023, the
  // longest value accepted. One more character makes the 1024 that the last case expects to be
  // refused.
  const QString longTail = QString(1023 - QString("https://cn.example/").size(), 'k');
  struct Case {
    int kind;
    QString value;
    unsigned message;  // string id; 0: accepted
    // What the warning must end with: the placeholder that cannot be filled, the length limit, or
    // just the full stop of a message that takes no value. An unclosed brace is quoted as it
    // stands.
    const char* ending;
  };
  const Case cases[] = {
      {2, "https://tiles.example/{z}/{x}/{y}.png?apikey={apikey}", 290, " {apikey}"},
      {2, "https://api.example/{z}/{x}/{y}?access_token={accessToken}", 290, " {accessToken}"},
      {2, "https://tiles.example/{z}/{x}/{y}.png{", 290, " {"},
      {2, "https://{s}.tiles.example/{z}/{x}/{y}{r}.png", 0, ""},
      {2, "mbtiles:/maps/region.mbtiles", 0, ""},
      {2, "/maps/tiles/{z}/{x}/{y}.png", 0, ""},
      {2, "mbtiles:maps/region.mbtiles", 360, "."},
      {2, "/maps/../tiles/{z}/{x}/{y}.png", 360, "."},
      {2, "file:///maps/tiles/{z}/{x}/{y}.png", 360, "."},
      {2, "https://tiles.example/" + QString(1002, 't'), 252, " 1023"},
      {1, "https://cn.example/" + longTail, 0, ""},
      {1, "https://cn.example/" + longTail + "k", 252, " 1023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << ": " << c.value.left(60).toStdString());
    Put(stored);
    CAppSetting setting(ini_, key_);
    TestConfigDlg dialog(&owner_, setting);
    dialog.show();
    Find<QComboBox>(dialog, "mapList")->setCurrentIndex(c.kind);
    Type(Find<QLineEdit>(dialog, "urlEdit"), c.value);
    // Leaves the edited page before OK. For the China address the error then sits in a field that
    // is not on screen, and the later index check proves that the dialog goes back to it.
    Find<QComboBox>(dialog, "mapList")->setCurrentIndex(2);
    Find<QPushButton>(dialog, "ok")->click();
    if (c.message == 0) {
      EXPECT_TRUE(dialog.warnings.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      CAppSetting reread(ini_, key_);
      // Each kind has its own setting, so the value is read back through the reader that belongs
      // to the edited one.
      EXPECT_EQ(c.kind == 2 ? reread.ReadOsmTileUrl() : reread.ReadChinaUrl(),
                c.value.toStdString());
      continue;
    }
    ASSERT_EQ(dialog.warnings.size(), 1u);
    EXPECT_TRUE(dialog.warnings[0].startsWith(
        QString::fromStdString(LoadLangStringFor(kEnglishLangId, c.message))))
        << dialog.warnings[0].toStdString();
    EXPECT_TRUE(dialog.warnings[0].endsWith(c.ending)) << dialog.warnings[0].toStdString();
    EXPECT_EQ(Find<QComboBox>(dialog, "mapList")->currentIndex(), c.kind);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Get(), stored);
  }
}

// "Choose offline map…" sits beside the OpenStreetMap address only, and turns the chosen file
// into the setting: an MBTiles file as such, one tile of a z/x/y folder as the folder's template.
TEST_F(ConfigDlgTest, ChooseOfflineMapFillsTheTileAddress) {
  Put("[UI]\nMAP=2\n");
  CAppSetting setting(ini_, key_);
  TestConfigDlg dialog(&owner_, setting);
  // The dialog has to be on screen for the visibility checks below, since a child of a hidden
  // window never counts as visible.
  dialog.show();
  auto* choose = Find<QPushButton>(dialog, "offlineMap");
  auto* url = Find<QLineEdit>(dialog, "urlEdit");
  EXPECT_EQ(choose->text().toStdString(), LoadLangStringFor(kEnglishLangId, 362));
  EXPECT_TRUE(choose->isVisible());
  Find<QComboBox>(dialog, "mapList")->setCurrentIndex(0);
  EXPECT_FALSE(choose->isVisible());
  Find<QComboBox>(dialog, "mapList")->setCurrentIndex(2);

  // The cases run in order on one dialog. The cancelled one at the end therefore expects the
  // address left by the case before it.
  const struct {
    QString chosen;
    QString address;
  } cases[] = {
      {"/maps/alps.mbtiles", "mbtiles:/maps/alps.mbtiles"},
      {"/maps/tiles/12/2170/1420.png", "/maps/tiles/{z}/{x}/{y}.png"},
      {"/maps/dark tiles/3/1/7.jpg", "/maps/dark tiles/{z}/{x}/{y}.jpg"},
      {"", "/maps/dark tiles/{z}/{x}/{y}.jpg"},  // cancelled: unchanged
  };
  for (const auto& c : cases) {
    dialog.offlineMapAnswer = c.chosen;
    // For a tile the last three parts of the path are replaced and the extension is kept:
    // 3/1/7.jpg becomes {z}/{x}/{y}.jpg, with the folder in front unchanged, blank included.
    choose->click();
    EXPECT_EQ(url->text(), c.address) << c.chosen.toStdString();
  }
  dialog.offlineMapAnswer = "/maps/alps.mbtiles";
  choose->click();
  // Keeps a picture in the build folder for a person to look at; the test does not depend on
  // whether it was saved.
  dialog.grab().save(QStringLiteral(TARVIK_BINARY_DIR "/config-offline-map.png"));
  Find<QPushButton>(dialog, "ok")->click();
  EXPECT_TRUE(dialog.warnings.empty());
  EXPECT_EQ(CAppSetting(ini_, key_).ReadOsmTileUrl(), "mbtiles:/maps/alps.mbtiles");
}

// The clip folder is shown, changed only through the folder dialog, and stored by OK alone.
TEST_F(ConfigDlgTest, ClipFolderIsChangedThroughTheFolderDialogAndStoredByOk) {
  const QString first = dir_.filePath("clips"), second = dir_.filePath("other clips");
  ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
  Put("[UI]\nMAP=2\nClipFolder=" + first.toStdString() + "\n");
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CAppSetting setting(ini_, key_);
    TestConfigDlg dialog(&owner_, setting);
    dialog.show();
    auto* shown = Find<QLineEdit>(dialog, "clipFolder");
    auto* change = Find<QPushButton>(dialog, "clipFolderChange");
    EXPECT_EQ(shown->text(), first);
    EXPECT_TRUE(shown->isReadOnly());
    EXPECT_EQ(change->text().toStdString(), LoadLangStringFor(kEnglishLangId, 695));
    dialog.clipFolderAnswer = "";  // cancelled: unchanged
    change->click();
    EXPECT_EQ(dialog.clipFolderStart, first);
    EXPECT_EQ(shown->text(), first);
    dialog.clipFolderAnswer = second;
    change->click();
    EXPECT_EQ(shown->text(), second);
    Find<QPushButton>(dialog, ok ? "ok" : "cancel")->click();
    EXPECT_TRUE(dialog.warnings.empty());
    EXPECT_EQ(CAppSetting(ini_, key_).ReadClipFolder(), (ok ? second : first).toStdString());
  }
}

TEST_F(ConfigDlgTest, PasswordThatCannotBeSealedKeepsTheDialogOpenAndChangesNothing) {
  const std::string stored = "[PROXY]\nstatus=0\nurl=old\npassword=\n";
  Put(stored);
  // A plain file stands where the key's folder would have to be. No folder can be created below a
  // file, so the key cannot be stored and sealing fails.
  std::ofstream(dir_.filePath("blocker").toStdString()) << "x";  // the key's folder cannot exist
  CAppSetting setting(ini_, dir_.filePath("blocker/secret.key").toStdString());
  TestConfigDlg dialog(&owner_, setting);
  Delivered(owner_);
  owner_.received.clear();
  dialog.show();
  Find<QComboBox>(dialog, "proxyType")->setCurrentIndex(1);
  Type(Find<QLineEdit>(dialog, "proxyHost"), "new");
  Type(Find<QLineEdit>(dialog, "proxyPort"), "3128");
  Type(Find<QLineEdit>(dialog, "proxyPassword"), "secret");
  Find<QPushButton>(dialog, "ok")->click();

  ASSERT_EQ(dialog.warnings.size(), 1u);
  EXPECT_EQ(dialog.warnings[0].toStdString(), LoadLangStringFor(kEnglishLangId, 214));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  // The new kind, host and port were valid, but they must not be stored without the password that
  // belongs to them.
  EXPECT_EQ(Get(), stored);
  EXPECT_TRUE(Delivered(owner_).empty());

  // Without a password nothing needs sealing, and OK goes through.
  Type(Find<QLineEdit>(dialog, "proxyPassword"), "");
  // The same dialog is used again, so this also shows that a failed attempt leaves it usable with
  // the typed values still in place.
  Find<QPushButton>(dialog, "ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(CAppSetting(ini_, key_).ReadProxyUrl(), "new");
}

// One edit serves three map kinds, so the dialog has to keep a text for each and swap them when
// the selection changes. The test edits two of them before the first OK and leaves the third
// alone.
TEST_F(ConfigDlgTest, AddressFieldBelongsToTheSelectedMapKind) {
  // No MAP key: the page that needs no key of the user's is chosen.
  Put("[Google]\nUrl=https://maps.example/js?key=g\n[China]\nUrl=https://cn.example/api?ak=c\n");
  CAppSetting setting(ini_, key_);
  TestConfigDlg dialog(&owner_, setting);
  dialog.show();
  auto* maps = Find<QComboBox>(dialog, "mapList");
  auto* url = Find<QLineEdit>(dialog, "urlEdit");
  ASSERT_EQ(maps->count(), 3);
  EXPECT_EQ(maps->itemText(0), "Google Map");
  EXPECT_EQ(maps->itemText(1), "China Map");
  EXPECT_EQ(maps->currentIndex(), 2);
  EXPECT_EQ(url->text().toStdString(), CAppSetting::kDefaultOsmTileUrl);

  maps->setCurrentIndex(0);
  EXPECT_EQ(url->text(), "https://maps.example/js?key=g");
  Type(url, "https://maps.example/js?key=new");
  maps->setCurrentIndex(1);
  EXPECT_EQ(url->text(), "https://cn.example/api?ak=c");
  // An address the dialog must refuse, left behind on a page that is no longer selected when OK is
  // pressed.
  Type(url, "ftp://cn.example/");
  maps->setCurrentIndex(2);
  Find<QPushButton>(dialog, "ok")->click();
  // The refused address is shown with its own map kind selected.
  ASSERT_EQ(dialog.warnings.size(), 1u);
  EXPECT_EQ(maps->currentIndex(), 1);
  EXPECT_EQ(url->text(), "ftp://cn.example/");

  Type(url, "https://cn.example/api?ak=d");
  // The selection decides only which kind is stored as current. The changed addresses of both
  // other pages are saved as well, as the checks after OK show.
  maps->setCurrentIndex(0);
  Find<QPushButton>(dialog, "ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetMapKind(), 0);
  CAppSetting reread(ini_, key_);
  EXPECT_EQ(reread.ReadMapKind(), 0);
  EXPECT_EQ(reread.ReadGoogleUrl(), "https://maps.example/js?key=new");
  EXPECT_EQ(reread.ReadChinaUrl(), "https://cn.example/api?ak=d");
  // The untouched default is not written out, so a later default still applies.
  EXPECT_EQ(Get().find("[OSM]"), std::string::npos);
}

// The two Apply buttons take effect at once and are not undone by Cancel, while the rest of the
// dialog is stored only by OK. The test mixes both in one session to tell them apart.
TEST_F(ConfigDlgTest, LanguageApplyRelabelsAndSurvivesCancel) {
  Put("[UI]\nLANGID=ENG\nMAP=0\n[PROXY]\nstatus=0\nurl=old\n");
  CAppSetting setting(ini_, key_);
  TestConfigDlg dialog(&owner_, setting);
  Delivered(owner_);
  owner_.received.clear();
  dialog.show();
  const int german = CLanguage::FindCode("GER");
  Find<QComboBox>(dialog, "languageList")->setCurrentIndex(german);
  // Typed before Apply, so the test also shows that applying the language does not store the other
  // fields.
  Type(Find<QLineEdit>(dialog, "proxyHost"), "typed but not stored");
  Find<QPushButton>(dialog, "languageApply")->click();

  EXPECT_EQ(dialog.windowTitle(), "Konfig");
  EXPECT_EQ(Find<QPushButton>(dialog, "cancel")->text(), "Abbrechen");
  EXPECT_EQ(Find<QPushButton>(dialog, "languageApply")->text(), "Übernehmen");
  EXPECT_EQ(Find<QGroupBox>(dialog, "proxyGroup")->title(), "Proxy");
  EXPECT_EQ(Find<QLabel>(dialog, "urlLabel")->text(), "URL:");
  // The list entries keep the language the dialog started in.
  EXPECT_EQ(Find<QComboBox>(dialog, "mapList")->itemText(0), "Google Map");
  EXPECT_EQ(Find<QComboBox>(dialog, "proxyType")->itemText(0), "No proxy");
  using Events = std::vector<std::pair<int, std::intptr_t>>;
  EXPECT_EQ(Delivered(owner_), (Events{{WM_LANGUAGE_CHANGED, german}}));

  Find<QPushButton>(dialog, "mapApply")->click();
  Find<QPushButton>(dialog, "cancel")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The list goes on from the earlier check, so the language event is still its first entry.
  // Cancel itself adds no event.
  EXPECT_EQ(Delivered(owner_), (Events{{WM_LANGUAGE_CHANGED, german}, {WM_MAP_KIND_CHANGED, 0}}));
  CAppSetting reread(ini_, key_);
  EXPECT_EQ(reread.GetLanguageIndex(), german);
  EXPECT_EQ(reread.ReadMapKind(), 0);
  // The typed host is gone with the cancelled dialog and the file keeps the old one.
  EXPECT_EQ(reread.ReadProxyUrl(), "old");
}

// ---------------------------------------------------------------------------------------------
// Qt's own texts

// Qt's dialogs speak the interface language wherever Debian ships a Qt catalogue for it, from
// the start and after every change of language.
TEST_F(SettingsFixture, QtDialogsFollowTheInterfaceLanguage) {
  // CQtTranslations is given no settings object, so the language is changed through the shared
  // instance and has to be put back at the end.
  CAppSetting& setting = CAppSetting::GetInstance();
  struct Case {
    const char* code;
    const char* catalogue;  // "" where Qt has none: its texts stay English
  };
  const Case cases[] = {
      {"ENG", ""},
      {"CHS", "qtbase_zh_CN.qm"},
      {"CHT", "qtbase_zh_TW.qm"},
      {"ESP", "qtbase_es.qm"},
      {"RUS", "qtbase_ru.qm"},
      {"POR", "qtbase_pt_BR.qm"},  // none for Portugal: Brazil's
      {"JPN", "qtbase_ja.qm"},
      {"GER", "qtbase_de.qm"},
      {"FRA", "qtbase_fr.qm"},
      {"KOR", "qtbase_ko.qm"},
      {"ITA", "qtbase_it.qm"},
      {"LAT", "qtbase_lv.qm"},
      {"POL", "qtbase_pl.qm"},
      {"ROM", ""},  // no Romanian catalogue at all
      {"SLV", "qtbase_sk.qm"},
      {"UKR", "qtbase_uk.qm"},
  };
  // Builds a new dialog at each call, so the label is taken from the catalogue loaded at that
  // moment and not from an earlier one.
  auto lookIn = [] {
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    return dialog.findChild<QLabel*>("lookInLabel")->text().toStdString();
  };
  // Ties the table to the number of languages: adding one to the program fails here until it has a
  // row.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(kLanguageCount));
  // Stored before the translations object exists, so the first checks show that it picks the
  // language up at construction without any event.
  ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode("GER")));
  {
    CQtTranslations translations;  // as at start-up: the stored language
    EXPECT_EQ(translations.GetLoadedFile().toStdString(), "qtbase_de.qm");
    EXPECT_EQ(lookIn(), "Suchen in:");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");

    // A language change told to the window reaches Qt's texts too.
    QWidget window;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode(c.code)));
      // The event goes to a plain window that knows nothing of the translations object, which has
      // to notice it by itself. A posted event belongs to Qt, which deletes it after delivery, so
      // it is created on the heap.
      QCoreApplication::postEvent(
          &window, new CTarvikEvent(WM_LANGUAGE_CHANGED, setting.GetLanguageIndex()));
      QCoreApplication::sendPostedEvents(&window);
      EXPECT_EQ(translations.GetLoadedFile().toStdString(), c.catalogue);
      if (*c.catalogue != 0) {
        // Only asks that the label is no longer English, which spares the table a translation for
        // each language.
        EXPECT_NE(lookIn(), "Look in:");
      } else {
        EXPECT_EQ(lookIn(), "Look in:");
      }
    }
  }
  // Gone with the object: English again.
  EXPECT_EQ(lookIn(), "Look in:");
  // The shared settings live on after this test, so English is restored for those that follow.
  ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode("ENG")));
}

// ---------------------------------------------------------------------------------------------
// One look

// Every window the program opens, in English and German: dark all over (the palette is the
// application's, set once at start-up as the program does, and so are Qt's texts).
// TARVIK_SCREENSHOTS=DIR keeps the pictures for a look (once more with QT_SCALE_FACTOR=2 for
// the 2x look).
TEST_F(SettingsFixture, EveryDialogIsDarkInEnglishAndGerman) {
  CAppSetting& setting = CAppSetting::GetInstance();
  const QString shots = qEnvironmentVariable("TARVIK_SCREENSHOTS");
  const QString folder = dir_.filePath("card");
  fs::create_directories((folder + "/DCIM/100MEDIA").toStdString());
  // Gives both file dialogs something to list: the folder dialog shows DCIM and the save dialog
  // shows this file. With an empty list the wait for a first row would run into its time limit.
  std::ofstream((folder + "/DCIM/100MEDIA/FILE0001.MP4").toStdString()) << "x";
  VolumeList volumes;
  volumes.entries.push_back({"/media/anna/CAMCARD", "/media/anna/CAMCARD    [CAM]"});
  volumes.preselected = 0;

  // The mean grey of a picture: a dark window stays far below a light one's 200 and more.
  auto meanGrey = [](const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
      // Rows are fetched one by one because an image pads each to a multiple of four bytes: 101
      // grey pixels take 104 bytes, and the padding must not be counted.
      const uchar* line = grey.constScanLine(y);
      for (int x = 0; x < grey.width(); ++x) sum += line[x];
    }
    // The lower bound of 1 avoids a division by zero for an empty picture.
    return sum / std::max(1, grey.width() * grey.height());
  };
  // Shows a window, waits until it is really on screen, judges its picture and hides it again. A
  // failed assertion leaves only this helper, so the remaining windows are still tried.
  auto check = [&](QWidget* window, const QString& name) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000)) << name.toStdString();
    // A file dialog's list fills in from its worker: the picture is taken once it has.
    if (auto* files = qobject_cast<QFileDialog*>(window)) {
      auto* list = files->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }, 20000))
          << name.toStdString();
    }
    const QImage image = window->grab().toImage();
    EXPECT_LT(meanGrey(image), 90.0) << name.toStdString();
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      image.save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    window->hide();
  };

  for (const char* code : {"ENG", "GER"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode(code)));
    const QString lang = QString::fromLatin1(code).toLower() + QLatin1Char('-');
    // Has to come after the language is stored, since it loads the catalogue at construction. It
    // goes at the end of the round, which removes its texts before the next language is set up.
    CQtTranslations qtTexts;  // as the program loads them at start-up
    {
      CMediaOpenDialog open(volumes, setting, nullptr);
      check(&open, lang + "open");
    }
    {
      CKetraConfigDlg config(nullptr, setting);
      check(&config, lang + "config");
      // The helper hid the dialog, and the list can open only over a visible one.
      config.show();
      auto* list = config.findChild<QComboBox*>("languageList");
      list->showPopup();
      // The open list is a window of its own, so a picture of the dialog would not contain it and
      // it has to be found and checked separately.
      QWidget* popup = list->view()->window();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 20000));
      const QImage image = popup->grab().toImage();
      EXPECT_LT(meanGrey(image), 90.0);
      if (!shots.isEmpty()) image.save(shots + QLatin1Char('/') + lang + "config-list.png");
      list->hidePopup();
    }
    {
      CAboutDlg about;
      check(&about, lang + "about");
    }
    {
      QMenu menu;  // the title band's context menu
      menu.addAction(QString::fromStdString(LoadLangString(101)));
      // popup() returns at once, whereas exec() would wait for a choice and stop the test.
      menu.popup(QPoint(200, 200));
      check(&menu, lang + "menu");
    }
    {
      QMessageBox box(QMessageBox::Warning, QString::fromStdString(LoadLangString(146)),
                      QString::fromStdString(LoadLangString(252)), QMessageBox::Ok);
      // The button takes its caption from the program's own string table, so it does not depend on
      // Qt's catalogue.
      box.button(QMessageBox::Ok)->setText(QString::fromStdString(LoadLangString(107)));
      check(&box, lang + "message");
    }
    {
      QFileDialog pick(nullptr, QString::fromStdString(LoadLangString(130)), folder);
      pick.setFileMode(QFileDialog::Directory);
      // With files left out, the folder DCIM is the row that the helper waits for.
      pick.setOption(QFileDialog::ShowDirsOnly, true);
      check(&pick, lang + "folder-dialog");
    }
    {
      QFileDialog save(nullptr, QString::fromStdString(LoadLangString(104)),
                       folder + "/DCIM/100MEDIA");
      save.setAcceptMode(QFileDialog::AcceptSave);
      check(&save, lang + "save-dialog");
    }
  }
  ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode("ENG")));
}

}  // namespace

TEST(AboutBox, CaptionsShowNoMnemonic) {
  const std::pair<const char*, const char*> cases[] = {
      {"&About Tarvik...", "About Tarvik"},
      {"\u00C0 &propos de Tarvik...", "\u00C0 propos de Tarvik"},
      {"&\u00DCber Tarvik\u2026", "\u00DCber Tarvik"},
      {"\u5173\u4E8E Tarvik(&A)...", "\u5173\u4E8E Tarvik"},
      {"Save && close", "Save & close"},
      {"Tarvik Player", "Tarvik Player"},
  };
  for (const auto& [menu, caption] : cases)
    EXPECT_EQ(CaptionText(QString::fromUtf8(menu)), QString::fromUtf8(caption)) << menu;
  // Every language's About caption, as the box shows it.
  for (int language = 0; language < 16; ++language) {
    CAppSetting::GetInstance().SaveLanguage(language);
    CAboutDlg about;
    EXPECT_FALSE(about.windowTitle().contains(QLatin1Char('&'))) << about.windowTitle().toStdString();
    EXPECT_FALSE(about.windowTitle().endsWith(QStringLiteral("..."))) << language;
  }
  CAppSetting::GetInstance().SaveLanguage(0);
}

TEST(AboutBox, CaptionInTheInterfaceLanguageVersionTheSameInEvery) {
  EXPECT_EQ(AboutVersionLine("1.7"), "Tarvik, Version 1.7.0.0");
  EXPECT_EQ(AboutVersionLine("0.1.0"), "Tarvik, Version 0.1.0.0");
  EXPECT_EQ(AboutVersionLine("2.3.4.5.6"), "Tarvik, Version 2.3.4.5");

  CAppSetting::GetInstance().SaveLanguage(0);
  CAboutDlg english;
  EXPECT_EQ(english.windowTitle(), "About Tarvik");
  EXPECT_TRUE(english.GetVersionText().startsWith("Tarvik, Version "));
  EXPECT_EQ(english.GetNoticeText(),
            "Player for dash-camera recordings\n\nFree software under the GNU General Public "
            "License, version 3 or later. It comes with no warranty.");
  EXPECT_FALSE(english.windowIcon().isNull());
  auto* ok = english.findChild<QPushButton*>("ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");

  CAppSetting::GetInstance().SaveLanguage(7);
  CAboutDlg german;
  EXPECT_EQ(german.windowTitle(), QString::fromUtf8("\u00DCber Tarvik"));
  EXPECT_EQ(german.GetVersionText(), english.GetVersionText());
  EXPECT_TRUE(german.GetNoticeText().startsWith("Wiedergabe von Dashcam-Aufnahmen\n\n"));
  // Every language names the licence, and its notice fits the box above the button.
  for (int language = 0; language < CAppSetting::GetLanguageCount(); ++language) {
    CAppSetting::GetInstance().SaveLanguage(language);
    CAboutDlg box;
    box.show();
    SCOPED_TRACE(box.GetNoticeText().toStdString());
    EXPECT_TRUE(box.GetNoticeText().contains("GNU General Public License"));
    EXPECT_TRUE(box.GetNoticeText().contains(QLatin1Char('3')));
    auto* notice = box.findChild<QLabel*>("notice");
    auto* button = box.findChild<QPushButton*>("ok");
    ASSERT_TRUE(notice && button);
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    EXPECT_LE(notice->geometry().bottom(), button->geometry().top());
  }
  CAppSetting::GetInstance().SaveLanguage(0);

  english.show();
  ok->click();
  EXPECT_FALSE(english.isVisible());
  EXPECT_EQ(english.result(), QDialog::Accepted);
}
