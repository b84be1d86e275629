// Collects what the host prints on standard output (start-up reports, warnings) while a
// test runs, without gtest's internal capture API.
#pragma once

#include <string>

class StdoutCapture {
  public:
    StdoutCapture();   // from here on, standard output goes to a scratch file
    ~StdoutCapture();  // puts standard output back if take() was not called
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    // Puts standard output back and returns what was printed meanwhile.
    std::string take();

  private:
    int savedFd_ = -1;
    int scratchFd_ = -1;
};
