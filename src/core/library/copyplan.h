// SPDX-License-Identifier: GPL-3.0-or-later
// A copy of recordings into a folder, planned on the user-interface thread (which asks the
// questions) and run on any thread: it touches only the paths in the plan, reports progress
// through a callback and stops at a cancel within one chunk of data.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct CopyJob {
  std::string source;
  std::string target;  // the folders below the destination are made as needed
  bool keep = false;   // the user chose to keep the existing target: counted, not copied
};

struct CopyPlan {
  std::string destination;  // the folder the user chose; it exists
  std::vector<CopyJob> jobs;
};

struct CopyFailure {
  std::string source;
  std::string reason;  // in the interface language
};

struct CopyOutcome {
  std::vector<CopyFailure> failures;
  int copied = 0;
  bool cancelled = false;  // the partial file of the file being copied was removed
};

// Copies every job of plan in order: missing folders are made, leftovers of killed copies into
// the same names are removed, each file appears under its name only once it is complete. Folders
// the run made and left empty (every file in them failed, or the run was cancelled) are removed
// again. progress receives 0..100 after each job (by jobs done, as the board shows it).
CopyOutcome RunCopyPlan(const CopyPlan& plan, const std::atomic<bool>* cancel,
                        const std::function<void(int percent)>& progress);
