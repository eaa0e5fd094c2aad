// The string-table ids the main window uses (resources/strings/*.txt), named for their text.
#pragma once

namespace windowtext {

inline constexpr unsigned kAboutMenu = 101;           // "&About Tarvik..."
inline constexpr unsigned kPlayerError = 102;         // "Media player encountered a error."
inline constexpr unsigned kOk = 107;                  // "OK"
inline constexpr unsigned kCancel = 108;              // "Cancel"
inline constexpr unsigned kKmlSaved = 125;            // "Save KML file: %s OK."
inline constexpr unsigned kKmlNotSaved = 126;         // "Save KML file:%s Failed."
inline constexpr unsigned kSaveKml = 127;             // "Save KML"
inline constexpr unsigned kDeleteCaption = 128;       // "Delete Files"
inline constexpr unsigned kDeleteQuestion = 129;      // "Are you sure to delete the checked files?"
inline constexpr unsigned kSelectFolder = 130;        // "Select a folder"
inline constexpr unsigned kWarning = 131;             // "Warning"
inline constexpr unsigned kFolderMissing = 132;       // "Folder is not exist."
inline constexpr unsigned kEngineMissing = 133;       // "Loading video component failed. ..."
inline constexpr unsigned kNoneSelected = 135;        // "No seletected files. ..."
inline constexpr unsigned kNoFiles = 136;             // "No files in list."
inline constexpr unsigned kOverwriteCaption = 140;    // "Confirm to overwrite the file."
inline constexpr unsigned kOverwriteQuestion = 141;   // "File "%s" is already exist. ..."
inline constexpr unsigned kSelectionCaption = 144;    // "Confirm file selection"
inline constexpr unsigned kSelectionOk = 145;         // "OK"
inline constexpr unsigned kTitle = 146;               // "Tarvik Player"
inline constexpr unsigned kSnapshot = 180;            // "Snapshot"
inline constexpr unsigned kLocaleCode = 211;          // "en": the language's code
inline constexpr unsigned kVideoPicture = 230;        // "Video picture"
inline constexpr unsigned kMap = 231;                 // "Map"
inline constexpr unsigned kPlaybackPosition = 232;    // "Playback position"
inline constexpr unsigned kTrips = 233;               // "Trips"
inline constexpr unsigned kRecordings = 234;          // "Recordings"
inline constexpr unsigned kGpsFix = 245;              // "GPS fix"
inline constexpr unsigned kNoGpsFix = 246;            // "No GPS fix"

}  // namespace windowtext
