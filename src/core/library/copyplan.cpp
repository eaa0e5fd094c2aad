// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/copyplan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/commonutil.h"
#include "core/library/fileoperations.h"
#include "core/trace.h"

namespace {

// "/a" gives "/", and "/" gives itself, which is where the recursion in MakeFolders stops.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes folder and every missing folder above it, adding each one made to made (outermost
// first). False, with errno set, when one cannot be made.
bool MakeFolders(const std::string& folder, std::vector<std::string>& made) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent, made)) return false;
  if (::mkdir(folder.c_str(), 0777) != 0) {
    // EEXIST means something else created the folder after the stat; it is not added to made, so
    // the cleanup leaves it alone.
    if (errno != EEXIST) return false;
  } else {
    made.push_back(folder);
  }
  return true;
}

}  // namespace

CopyOutcome RunCopyPlan(const CopyPlan& plan, const std::atomic<bool>* cancel,
                        const std::function<void(int percent)>& progress) {
  CopyOutcome outcome;
  std::vector<std::string> madeFolders;
  CopyControl control;
  control.cancel = cancel;
  const int total = static_cast<int>(plan.jobs.size());
  int done = 0;
  for (const CopyJob& job : plan.jobs) {
    if (cancel && cancel->load()) {
      outcome.cancelled = true;
      break;
    }
    if (!job.keep) {
      std::string error;
      int errorNumber = 0;
      bool ok = MakeFolders(FolderOf(job.target), madeFolders);
      if (!ok) {
        // Saved before any other call can overwrite errno.
        errorNumber = errno;
        error = FileErrorReason(errorNumber);
      } else {
        RemoveStalePartFiles(job.target);
        ok = CopyFileReplacing(job.source, job.target, error, control, &errorNumber);
      }
      // A cancel in the middle of a file is not a failure and skips the progress call.
      if (!ok && errorNumber == ECANCELED) {
        outcome.cancelled = true;
        break;
      }
      if (ok) {
        ++outcome.copied;
      } else {
        TRACE("Copy faile %s -> %s \n", job.source.c_str(), job.target.c_str());
        outcome.failures.push_back({job.source, error});
      }
    }
    // Kept and failed jobs count too: three jobs report 33, 66 and 100.
    ++done;
    if (progress) progress(std::min(done * 100 / std::max(total, 1), 100));
  }
  // Innermost first; a folder that holds anything (an earlier copy, a file of this one) stays.
  for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) ::rmdir(it->c_str());
  return outcome;
}
