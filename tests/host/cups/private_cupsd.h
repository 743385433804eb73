#pragma once
// CPrivateCupsd: a CUPS scheduler of the test's own, never the system's.
// Its configuration, spool, cache, state, logs and server-bin tree live in
// a temporary directory; it listens only on a domain socket there, runs our
// filter (copied into its filter directory with the module beside it) and
// a backend script that delivers job N into a folder as N.xps. The
// destructor stops it and removes everything.
//
// It runs as root too, as CI does: cupsd then runs filters as its
// unprivileged user, so the tree it reads is made readable to that user,
// and the backend is private to root so that it runs as root and can write
// the delivery folder.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/host/support/test_package.h"

struct PrivateCupsdSetup {
  std::string filterProgram;  // installed as <ServerBin>/filter/xpswatermark
  std::string filterModule;   // installed beside it
  std::vector<std::string> mimeFiles;  // the .types and .convs files, into the configuration
  std::string fontconfigFile;  // handed to the filters as FONTCONFIG_FILE; empty: their default
};

// A job's end as the scheduler saw it.
struct CupsJobEnd {
  // IPP job state: 6 stopped (as CUPS leaves a job whose filter failed), 7
  // canceled, 8 aborted, 9 completed; 0 when it did not get there in time.
  int state = 0;
  std::string delivered;  // the path the backend delivered it to; empty when it did not
};

class CPrivateCupsd {
 public:
  explicit CPrivateCupsd(const PrivateCupsdSetup& setup);
  ~CPrivateCupsd();
  CPrivateCupsd(const CPrivateCupsd&) = delete;
  CPrivateCupsd& operator=(const CPrivateCupsd&) = delete;

  // Adds and enables queue name with the PPD text ppd, its device our
  // backend; lpadminOptions are further lpadmin arguments ("-o", "x=y").
  void AddQueue(const std::string& name, const std::string& ppd, const std::vector<std::string>& lpadminOptions);

  // Submits file to queue with lp and the extra lp arguments; the job id.
  int Submit(const std::string& queue, const std::string& file, const std::vector<std::string>& lpArguments);

  // Waits (at most a generous bound) for job to end or stop.
  CupsJobEnd WaitForJob(int job);

  // The scheduler's log lines about job, for failure messages.
  std::string JobLog(int job) const;

  // What the CUPS client programs need to reach this scheduler.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;

 private:
  CTempDir root_;
  std::string socket_;
  pid_t pid_ = -1;
};
