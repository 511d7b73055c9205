#include "ostra/helper_process.h"

#include <windows.h>

namespace Ostra {

HelperProcess::HelperProcess() : m_parentId(qint64(::GetCurrentProcessId())) {}

void HelperProcess::setupChildProcess() {} // not called on Windows

} // namespace Ostra
