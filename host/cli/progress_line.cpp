/*
 * Keeps one overwritten line on standard error, and only when standard error was a terminal at
 * construction. Show rewrites the line after a carriage return unless the text is unchanged, and
 * End or the destructor closes it with a newline.
 */
#include "host/cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

CProgressLine::CProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

CProgressLine::~CProgressLine() { End(); }

void CProgressLine::Show(const std::string& text) {
  if (!enabled_ || (shown_ && text == last_)) return;
  // Counts only grow, so the new text covers the old.
  std::fprintf(stderr, "\rxps-watermark: %s", text.c_str());
  std::fflush(stderr);
  shown_ = true;
  last_ = text;
}

void CProgressLine::End() {
  if (shown_) std::fputc('\n', stderr);
  shown_ = false;
  last_.clear();
}

std::string CountOf(unsigned long count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}
