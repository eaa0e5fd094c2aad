// SPDX-License-Identifier: GPL-3.0-or-later
// The "Incidents…" list of one trip: time of day, recording, position in it, kind, peak and
// strength, one row per moment (a camera's lock joined to the incident detected with it). A
// double-click (or Enter, or Play) plays from shortly before the incident; "Save clip…" saves a
// clip around the selected one. Not modal, so the picture can be watched beside it.
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

#include "core/incidents/incident.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CVideoMountMgr;

class CIncidentsDialog : public QDialog {
  Q_OBJECT
 public:
  enum Column {
    kColTime,
    kColRecording,
    kColPosition,
    kColKind,
    kColPeak,
    kColStrength,
    kColCount
  };

  explicit CIncidentsDialog(QWidget* parent = nullptr);

  // Shows the incidents of trip group (0-based) as found in library.
  void SetIncidents(const CVideoMountMgr& library, int group, const std::vector<Incident>& list);
  // Trip group is still being searched: one row says so until SetIncidents.
  void SetSearching(int group);
  int GetGroup() const { return m_iGroup; }
  // Row of the selected incident; -1 when none.
  int SelectedIncident() const;
  QTreeWidget* GetList() const { return m_pList; }
  // Texts from the string table again, after a change of the interface language.
  void RetranslateUi();

  // The trip as the trip list names it ("G0" for the first).
  static QString TripName(int group);
  // The kind as the user reads it: "Impact", or "Impact · locked" when the camera locked the
  // recording at that moment too.
  static QString KindText(const Incident& incident);
  // One row's cell texts, for the list and for tests.
  static QStringList RowTexts(const CVideoMountMgr& library, const Incident& incident);

 signals:
  void playRequested(int group, int index);
  void saveClipRequested(int group, int index);

 private:
  void PlayCurrent();
  // Moves the list off the window's picture, beside the window where the screen has room, else
  // over the window's lower right (the trip and file lists).
  void MoveAside();

  QTreeWidget* m_pList = nullptr;
  QPushButton* m_pPlay = nullptr;
  QPushButton* m_pSaveClip = nullptr;
  QPushButton* m_pClose = nullptr;
  int m_iGroup = -1;
  bool m_bEmpty = true;
};
