/*
 * Records the variable's earlier value on construction; the destructor restores it, or unsets the
 * variable if it had none.
 */
#include "tests/support/scoped_environment.h"

#include <cstdlib>

CScopedEnvironment::CScopedEnvironment(const char* name, const char* value) : name_(name) {
  // Copied into a string because the later setenv may overwrite what getenv's pointer refers to.
  if (const char* previous = std::getenv(name)) previous_ = previous;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

CScopedEnvironment::~CScopedEnvironment() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}
