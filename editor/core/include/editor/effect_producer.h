#pragma once
// The catalogue of effects, built by index.
#include "editor/effects.h"

#include <QMap>
#include <QObject>
#include <QVariant>

class EffectProducer : public QObject
{
    Q_OBJECT
public:
    enum Index
    {
        Smooth = 0,
        FadeIn,
        FadeOut,
        LowPass,
        Vibration,
        Custom,
        Clear
    };

    explicit EffectProducer(SDK::ITrackStorage& storage, QObject* parent = nullptr);

    const QMap<int, QString>& names() const { return m_names; }
    // A new, unapplied effect; null for an unknown index.
    std::unique_ptr<BaseEffect> create(int index, const std::vector<int>& trackTypes,
                                       const QVariant& parameter, SDK::SampleIndexRange range);

private:
    SDK::ITrackStorage& m_storage;
    QMap<int, QString> m_names;
};
