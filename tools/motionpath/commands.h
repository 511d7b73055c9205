#pragma once
#include <QStringList>

// Each command takes its arguments (after the command name) and returns the exit code.
int runInfo(const QStringList& args);
int runConvert(const QStringList& args);
int runExportCsv(const QStringList& args);
int runNew(const QStringList& args);
int runDemo(const QStringList& args);
int runRamp(const QStringList& args);
int runImportFunscript(const QStringList& args);
int runExportFunscript(const QStringList& args);
int runImportCsv(const QStringList& args);
