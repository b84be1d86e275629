// The tests' scratch directories.
#include "support/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

ScratchDirectory::ScratchDirectory(const std::string& purpose) {
    std::string pattern = "/tmp/quayside-" + purpose + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory " + pattern + ": " +
                                 std::strerror(errno));
    }
    // Canonical, so tests can compare it with the paths the code under test resolves.
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(name.data(), error);
    path_ = error ? std::string(name.data()) : real.string();
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;  // a test that broke the tree still gets the rest removed
    std::filesystem::remove_all(path_, ignored);
}
