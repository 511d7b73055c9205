#pragma once
// A per-sample formula in JavaScript: "function effect(time, current_value) { <body> }" is called
// for every sample of the range (both ends included) with the sample index and its value; the
// result, clamped to -32767..32767 and truncated, replaces the value. A call that throws or
// yields no finite number leaves its sample alone, and a run that takes longer than its time limit
// is interrupted, leaving the rest alone; errorText() tells the first such problem.
// A JavaScript engine belongs to the thread that made it: every run makes its own, on the thread
// it runs on, so an effect built on the GUI thread may run (and be redone) on a worker.
#include "editor/effects.h"

#include <QString>

#include <mutex>

class FormulaEffect : public SDK::Transformation,
                      public IReportingTransformation,
                      public IWatchedTransformation
{
public:
    static constexpr const char* DefaultBody = "return 5000 * Math.sin(time) + current_value";
    static constexpr int DefaultTimeLimitMs = 10000;

    FormulaEffect(SDK::SampleIndexRange range, const QString& body,
                  int timeLimitMs = DefaultTimeLimitMs);
    ~FormulaEffect() override;

    void transformMovement(std::vector<int>& samples) const override;
    void transformTriggers(std::vector<unsigned char>&) const override {}
    // Stops (within the poll interval, even inside a formula that never ends) at a cancel request.
    void transformWatched(std::vector<int>& samples, EffectProgress& progress) const override;
    QString errorText() const override;

    // The formula's result as it is stored; false for no finite number.
    static bool sampleFromResult(double result, int& sample);

private:
    void noteError(const QString& text) const;

    QString m_script;
    int m_timeLimitMs;
    mutable std::mutex m_errorMutex;
    mutable QString m_errorText;
};
