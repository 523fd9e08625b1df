// Runs code with the process's file-size limit lowered: writes beyond it fail (EFBIG) part-way
// through, the way they fail on a full disk, even for root.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

template <typename Body>
void WithFileSizeLimit(rlim_t bytes, Body body) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}
