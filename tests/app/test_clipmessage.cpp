// SPDX-License-Identifier: GPL-3.0-or-later
// The window's message for a saved clip: what it says of the key frame the clip starts at.
#include <gtest/gtest.h>

#include "app/appstrings.h"
#include "app/clipsavecommand.h"
#include "core/settings/appsetting.h"

namespace {

TEST(ClipMessage, TheKeyFrameIsNamedOnlyWhenTheClipStartsEarlier) {
  struct Row {
    int64_t leadMs;
    bool named;
  };
  const Row rows[] = {{0, false}, {4, false}, {5, true}, {960, true}};
  const QString keyFrame = QString::fromStdString(LoadLangString(339)).section('%', 0, 0);
  ASSERT_FALSE(keyFrame.isEmpty());
  for (const Row& row : rows) {
    ClipResult r;
    r.ok = true;
    r.strVideoPath = "/out/A_CLIP.MP4";
    r.llDurationMs = 20000;
    r.nRecordings = 1;
    r.bAudio = true;
    r.llKeyFrameLeadMs = row.leadMs;
    const QString text = CClipSaveCommand::ResultText(r);
    EXPECT_EQ(text.contains(keyFrame), row.named) << row.leadMs << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(" 0.00 s")) << text.toStdString();
  }
}

// A moment of two cameras: the message names both videos.
TEST(ClipMessage, EveryChannelsVideoIsNamed) {
  ClipResult r;
  r.ok = true;
  r.strVideoPath = "/out/A_CLIP_F.MP4";
  r.channels = {{"front", "/out/A_CLIP_F.MP4", 20000}, {"rear", "/out/A_CLIP_R.MP4", 20000}};
  r.llDurationMs = 20000;
  r.nRecordings = 1;
  const QString text = CClipSaveCommand::ResultText(r);
  EXPECT_EQ(text.count("/out/A_CLIP_F.MP4"), 1) << text.toStdString();
  EXPECT_EQ(text.count("/out/A_CLIP_R.MP4"), 1) << text.toStdString();
}

// A clip that left the sound out names the recording whose sound would not join; one that has
// no sound for another reason says only that.
TEST(ClipMessage, TheRecordingWhoseSoundDiffersIsNamed) {
  ClipPlan plan;
  plan.pieces.resize(2);
  plan.pieces[0].file.strFileName = "MOVI0005.MOV";
  plan.pieces[1].file.strFileName = "MOVI0006.AVI";
  const QString named = QString::fromStdString(SubstitutePath(LoadLangString(696), "MOVI0006.AVI"));
  const QString plain = QString::fromStdString(LoadLangString(343));
  for (const int differs : {1, -1}) {
    ClipResult r;
    r.ok = true;
    r.strVideoPath = "/out/A_CLIP.MP4";
    r.nRecordings = 2;
    r.iSoundNotJoined = differs;
    const QString text = CClipSaveCommand::ResultText(r, plan);
    EXPECT_EQ(text.contains(named), differs == 1) << text.toStdString();
    EXPECT_EQ(text.contains(plain), differs == -1) << text.toStdString();
  }
}

}  // namespace
