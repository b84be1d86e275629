// The file commands on the in-memory line: a scratch BBS directory as C: (the home
// directory, with FILES below it), an optional second drive D:, a logged-on caller of a
// chosen level, and the scripted caller at the far end.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/host_fixture.h"
#include "support/scratch_directory.h"

class FileArea : public HostRun {
  protected:
    void SetUp() override;

    // A directory or a file below the BBS directory ("FILES/NEW").
    void makeDirectory(const std::string& relative);
    // Maps D: to a fresh scratch directory and gives its host path.
    std::string mapSecondDrive();
    // The caller: one user of this level, logged on.
    void logOn(int level);
    // An ACCESS: rule as the configuration would load it.
    void addRule(const char* path, int level);
    // Stands in a directory as an accepted change would leave it ("C:\FILES").
    void standIn(const char* directory);
    // Everything the caller has received so far, and forgets it for the next look.
    std::string received();

    std::string secondDrive;

  private:
    std::optional<ScratchDirectory> driveD;
    size_t seen = 0;
};
