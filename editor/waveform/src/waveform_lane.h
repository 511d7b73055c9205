#pragma once
// The lane under the video that shows the movie's sound: each pixel column spans the lowest to
// the highest sample of the time it stands for, on the rows' time axis (it lines its columns up
// with the plots the time ruler follows, and repaints whenever the ruler does: zoom, scroll and
// the play position), with the play position across it. While the envelope is built it shows
// how far; a movie without sound or whose sound cannot be read shows a short note.
#include <QWidget>

class TimeRuler;
class TrackPlotWidgetState;
class WaveformBuilder;

class WaveformLane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HeightPx = 56;

    // The builder is the lane's (a child); its envelopes are cached in `cacheFolder`.
    WaveformLane(const TrackPlotWidgetState& state, TimeRuler& ruler, const QString& cacheFolder,
                 QWidget* parent = nullptr);

    // Shows `moviePath`'s sound (empty: no movie, an empty lane).
    void setMovie(const QString& moviePath);
    const WaveformBuilder& builder() const { return *m_builder; }
    // What the lane writes over it (empty when the envelope shows).
    QString note() const;

    QSize sizeHint() const override { return QSize(400, HeightPx); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TrackPlotWidgetState& m_state;
    TimeRuler& m_ruler;
    WaveformBuilder* m_builder;
};
