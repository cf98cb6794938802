// Tests over links another user planted. Under Wine such a link shows as a Unix symbolic
// link, which Wine cannot make itself: tests/wine/with-unix-links.sh plants them and names
// their folder in MIREL_UNIX_LINKS; run any other way, these tests skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

class FolderFilesUnixLinks : public testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("MIREL_UNIX_LINKS");
    if (root == nullptr) GTEST_SKIP() << "run through tests/wine/with-unix-links.sh";
    base = std::wstring(root, root + std::strlen(root)) + L"\\";
  }

  std::wstring base;  // the planted folder, ending with a backslash
};
