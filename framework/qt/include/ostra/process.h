#pragma once
// Running other programs: plainly, with administrator rights, and showing a file in the
// desktop's file manager.
#include <QString>
#include <QStringList>

namespace Ostra {

class QtProcess
{
public:
    enum Mode
    {
        Normal = 0,         // started directly; waits up to 30 s to start and 30 s to finish
        NormalHidden = 1,   // the same (no window of its own on this platform)
        Elevated = 2,       // with administrator rights (the system asks the user); no time limit
        ElevatedHidden = 3, // the same, without error dialogs
    };

    // Whether the program ran to its end; its exit code goes to exitCode.
    static bool run(Mode mode, const QString& program, const QStringList& arguments, int& exitCode);

    // Copies source over destination with administrator rights; true when the copy succeeded.
    static bool copyFileElevated(const QString& source, const QString& destination);

    // Opens the file manager on path: the file selected, or the folder itself.
    static void showInFileManager(const QString& path);

    // Whether a process of this name runs (names compared ignoring case).
    static bool isProcessRunning(const QString& name);
};

} // namespace Ostra
