// The picture ids (resources/images) the main window's controls show, named for what they show.
#pragma once

namespace windowimage {

inline constexpr int kPlay = 129;
inline constexpr int kPause = 132;
inline constexpr int kStop = 133;
inline constexpr int kFaster = 136;
inline constexpr int kSlower = 137;
inline constexpr int kConfig = 138;
inline constexpr int kOpen = 139;
inline constexpr int kSnapshot = 140;
inline constexpr int kSaveAs = 141;
inline constexpr int kDelete = 142;
inline constexpr int kAutoPlayNextOn = 143;
inline constexpr int kAutoPlayNextOff = 176;
inline constexpr int kKml = 145;
inline constexpr int kMapSwitch = 146;
inline constexpr int kGsensorSwitch = 147;
inline constexpr int kUnlock = 148;
inline constexpr int kGpsLamp = 150;
inline constexpr int kClose = 151;
inline constexpr int kMaximize = 152;
inline constexpr int kMinimize = 153;
inline constexpr int kAbout = 154;
inline constexpr int kMuted = 155;
inline constexpr int kSoundOn = 156;
inline constexpr int kToolTip = 161;       // bitmap
inline constexpr int kCompassFirst = 167;  // the compass's eight headings, in order
inline constexpr int kCompassLast = 174;
inline constexpr int kSizeMedium = 187;
inline constexpr int kSizeLarge = 188;
inline constexpr int kCopyDone = 189;  // bitmap: the status board's end of a copy
inline constexpr int kLogo = 202;
inline constexpr int kSizeSmall = 1045;

// A two-picture button's image sets (CGdipButton::SetImageSet).
inline constexpr int kNormalSet = 0;
inline constexpr int kAlternateSet = 1;

}  // namespace windowimage
