#pragma once
// Cases that test a Linux mechanism itself (XDG folders, POSIX modes, shell scripts standing in
// for the converter) are skipped in the Windows build, saying why; the Windows mechanism has
// its own cases or is covered by the postings under Wine.
#include <gtest/gtest.h>

#ifdef _WIN32
#define TX_LINUX_ONLY(why) GTEST_SKIP() << "Linux only: " << why
#else
#define TX_LINUX_ONLY(why) (void)0
#endif
