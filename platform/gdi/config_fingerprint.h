#pragma once
// CConfigurationFingerprint: the state of the files a fontconfig
// configuration was made from: its configuration files, the folders it read
// configuration files from, and its font folders (every folder below the
// configured ones included). Editing a configuration file, or adding,
// removing or renaming a font, changes it; comparing two fingerprints tells
// whether a loaded configuration still describes the machine.

#include <fontconfig/fontconfig.h>
#include <sys/types.h>

#include <string>
#include <vector>

class CConfigurationFingerprint {
 public:
  // Throws std::bad_alloc.
  static CConfigurationFingerprint Of(FcConfig* config);

  bool operator==(const CConfigurationFingerprint& other) const = default;

 private:
  struct FileState {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileState& other) const = default;
  };

  void Add(FcStrList* paths);

  std::vector<FileState> files_;
};
