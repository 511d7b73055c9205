#pragma once
// A QProcess for helper programs that must not outlive the program that started them: when that
// program ends in any way (a crash, SIGKILL), the helper is sent SIGTERM by the system (Linux:
// the parent-death signal). On Windows nothing ends it yet (a job object would).
#include <QProcess>

namespace Ostra {

class HelperProcess : public QProcess
{
public:
    HelperProcess();

protected:
    void setupChildProcess() override; // in the new process, before the program starts

private:
    qint64 m_parentId; // the starting program, read in the new process
};

} // namespace Ostra
