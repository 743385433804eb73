/*
 * Takes a snapshot of every path a fontconfig configuration lists: its config files, config
 * folders and font folders, in that order. For each it records whether it exists, plus device,
 * inode, size and modification time, so equal fingerprints need the same paths in the same order
 * and state.
 */
#include "platform/gdi/config_fingerprint.h"

#include <sys/stat.h>

#include <new>

CConfigurationFingerprint CConfigurationFingerprint::Of(FcConfig* config) {
  CConfigurationFingerprint fingerprint;
  fingerprint.Add(FcConfigGetConfigFiles(config));
  fingerprint.Add(FcConfigGetConfigDirs(config));
  fingerprint.Add(FcConfigGetFontDirs(config));
  return fingerprint;
}

void CConfigurationFingerprint::Add(FcStrList* paths) {
  // A null list is reported as std::bad_alloc.
  if (!paths) throw std::bad_alloc();
  try {
    while (const FcChar8* path = FcStrListNext(paths)) {
      FileState state;
      state.path = reinterpret_cast<const char*>(path);
      struct stat status {};
      // A path that cannot be stat-ed keeps exists false and zeroed fields, so its appearing later
      // changes the fingerprint.
      if (stat(state.path.c_str(), &status) == 0) {
        state.exists = true;
        state.device = status.st_dev;
        state.inode = status.st_ino;
        state.size = status.st_size;
        state.modifiedSeconds = status.st_mtim.tv_sec;
        state.modifiedNanoseconds = status.st_mtim.tv_nsec;
      }
      files_.push_back(std::move(state));
    }
  } catch (...) {
    // The list is released on both paths because push_back may throw.
    FcStrListDone(paths);
    throw;
  }
  FcStrListDone(paths);
}
