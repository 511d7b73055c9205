// The recovery copy's cost on the GUI thread for a 3-hour motion path with six movement tracks
// and the trigger track: the time copyNow() holds its caller (the image taken under the
// storage's lock), for several copies after edits, and the time the worker needs to write it.
#include "editor/autosaver.h"

#include "sdk/track_storage_bare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kThreeHours = 1080000; // samples at 10 ms
constexpr int kCopies = 10;
constexpr double kGoalMs = 5.0;

struct Nudge : SDK::ITransformation
{
    int value = 0;
    void transformMovement(std::vector<int>& s) const override { s[s.size() / 2] = value; }
    void transformTriggers(std::vector<unsigned char>&) const override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    auto storage = SDK::createBareTrackStorage();
    storage->setSampleCount(kThreeHours);
    for (int id = 0; id <= 6; ++id)
        storage->createTrack(id);
    QTemporaryDir folder;
    Autosaver saver(
        *storage, RecoveryStore(folder.path()), [] { return RecoveryNote{}; }, nullptr);
    QElapsedTimer writing;
    std::vector<double> blockMs;
    std::vector<double> writeMs;
    QEventLoop loop;
    QObject::connect(&saver, &Autosaver::copyWritten, &loop, [&](bool success) {
        if (!success) {
            std::fprintf(stderr, "recovery bench: the copy could not be written\n");
            loop.exit(1);
            return;
        }
        writeMs.push_back(double(writing.nsecsElapsed()) / 1e6);
        blockMs.push_back(double(saver.lastCopyNs()) / 1e6);
        loop.exit(0);
    });
    for (int n = 0; n <= kCopies; ++n) {
        Nudge edit;
        edit.value = n + 1;
        storage->applyTransformation(edit, n % 6);
        writing.start();
        saver.copyNow(); // the first one also has the worker prepare the buffer
        QTimer::singleShot(60000, &loop, [&loop] { loop.exit(2); });
        if (loop.exec() != 0)
            return 1;
    }
    blockMs.erase(blockMs.begin()); // the first copy waited for the buffer: not a steady state
    writeMs.erase(writeMs.begin());
    std::sort(blockMs.begin(), blockMs.end());
    std::sort(writeMs.begin(), writeMs.end());
    const double worst = blockMs.back();
    // The shortest is the work itself; the longest also holds whatever preempted the thread.
    std::printf("recovery copy of a 3-hour six-track path (%d copies): GUI thread blocked "
                "shortest %.2f ms, median %.2f ms, longest %.2f ms (goal <= %.0f ms) %s; "
                "written by the worker in %.0f ms (median)\n",
                kCopies, blockMs.front(), blockMs[blockMs.size() / 2], worst, kGoalMs,
                worst <= kGoalMs ? "met" : "MISSED", writeMs[writeMs.size() / 2]);
    return 0;
}
