#pragma once
// A test fixture that owns a QCoreApplication for the test's duration (queued signals, timers
// and event loops need one).
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace TestSupport {

class QtApplicationFixture : public ::testing::Test
{
protected:
    int m_argc = 1;
    char m_program[8] = "test";
    char* m_argv[1] = {m_program};
    QCoreApplication m_application{m_argc, m_argv};
};

} // namespace TestSupport
