// The window's message for a saved clip: what it says of the key frame the clip starts at.
#include <gtest/gtest.h>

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

}  // namespace
