#pragma once
// CProgressLine: how far a run has come, on one line of a terminal on
// standard error that each report overwrites; nothing when standard error
// is not a terminal.

#include <string>

class CProgressLine {
 public:
  CProgressLine();
  ~CProgressLine();
  CProgressLine(const CProgressLine&) = delete;
  CProgressLine& operator=(const CProgressLine&) = delete;

  // Shows "xps-watermark: TEXT" when it differs from what is shown.
  void Show(const std::string& text);
  // Ends the line, so that what follows starts a line of its own.
  void End();

 private:
  bool enabled_;
  bool shown_ = false;
  std::string last_;
};

// "1 page", "2 pages".
std::string CountOf(unsigned long count, const char* noun);
