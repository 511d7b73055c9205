// motionpath: inspect, convert, import, export and create motion path files.
#include "commands.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Printed to standard error on a missing or unknown command, and to standard output for help.
const char* const Usage =
    "usage: motionpath COMMAND ...\n"
    "  info FILE                      interval, samples, duration and per-track ranges\n"
    "  convert IN OUT                 load IN (sph or mph), save OUT in the native format\n"
    "  export-csv FILE                one line per sample: time in ms, then every track\n"
    "  import-csv OUT [FILE]          the mirror of export-csv (standard input without FILE)\n"
    "  import-funscript OUT FILE... [--duration MS]\n"
    "                                 funscripts (film.funscript, film.pitch.funscript, ...,\n"
    "                                 or several axes in one file) sampled onto a 10 ms path\n"
    "  export-funscript IN OUTBASE [--single-file]\n"
    "                                 one funscript per movement track: OUTBASE.funscript,\n"
    "                                 OUTBASE.pitch.funscript, ...; --single-file: all axes\n"
    "                                 in OUTBASE.funscript\n"
    "  new OUT --duration MS [--interval MS] [--tracks 0,1,2,6]\n"
    "                                 write an empty motion path\n"
    "  demo OUT --duration MS [--interval MS]\n"
    "                                 write a gentle motion on all six tracks with triggers\n"
    "  ramp OUT --duration MS [--interval MS]\n"
    "                                 write track 0 only, each sample holding its own index\n";

} // namespace

// Dispatches on the first argument by exact, case-sensitive comparison; the chosen command's exit
// code becomes the process's.
int main(int argc, char** argv)
{
    // The application object must exist before QCoreApplication::arguments() is called; mid(1)
    // drops the program name so args starts at the command.
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // No command at all is a usage error: the text goes to standard error and the exit code is 2,
    // the same as for an unknown command.
    if (args.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // takeFirst removes the command name, so each handler receives only the arguments that follow
    // it, as commands.h expects.
    const QString command = args.takeFirst();
    if (command == QLatin1String("info"))
        return runInfo(args);
    if (command == QLatin1String("convert"))
        return runConvert(args);
    if (command == QLatin1String("export-csv"))
        return runExportCsv(args);
    if (command == QLatin1String("import-csv"))
        return runImportCsv(args);
    if (command == QLatin1String("import-funscript"))
        return runImportFunscript(args);
    if (command == QLatin1String("export-funscript"))
        return runExportFunscript(args);
    if (command == QLatin1String("new"))
        return runNew(args);
    if (command == QLatin1String("demo"))
        return runDemo(args);
    if (command == QLatin1String("ramp"))
        return runRamp(args);
    // Help is the one case that prints the usage to standard output and exits with 0.
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // qPrintable turns the command into local 8-bit text for printf; the usage follows the error
    // line.
    std::fprintf(stderr, "motionpath: unknown command '%s'\n%s", qPrintable(command), Usage);
    return 2;
}
