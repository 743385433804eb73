#pragma once
// CScopedEnvironment: sets (or removes) an environment variable for the
// length of a scope and puts the earlier state back afterwards, so a test
// that changes a platform setting such as XPSWM_OS_VERSION leaves no trace.
// Environment changes are process-wide: use it only where no other thread
// reads the environment at the same time.

#include <optional>
#include <string>

class CScopedEnvironment {
 public:
  // value null: the variable is removed for the scope.
  CScopedEnvironment(const char* name, const char* value);
  ~CScopedEnvironment();
  CScopedEnvironment(const CScopedEnvironment&) = delete;
  CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};
