// The time offsets: one global, for every movie without its own, and one per movie remembered in
// the settings (movie_offsets.h). The driver gets the one of the movie playing now or last.
#include "app_context.h"
#include "movie_offsets.h"
#include "rivelle_settings.h"

void AppContext::applyTimeOffset()
{
    if (!m_engine)
        return;
    ControlEngineStatus* status = m_engine->status();
    QSettings store = RivelleSettings::open();
    status->onTimeOffsetChanged(
        MovieOffsets::load(store, status->movieUri()).value_or(m_globalOffsetMs));
}

void AppContext::showMovieOffset(InfoDialog* dialog)
{
    const QString movie = m_engine->status()->movieUri();
    QSettings store = RivelleSettings::open();
    const std::optional<double> own = MovieOffsets::load(store, movie);
    dialog->showMovieOffset(movie, own.has_value(), own.value_or(m_globalOffsetMs));
}

void AppContext::connectTimeOffsets(InfoDialog* dialog)
{
    showMovieOffset(dialog);
    connect(dialog, &InfoDialog::timeOffsetChangedByUi, this, [this, dialog](double offsetMs) {
        m_globalOffsetMs = offsetMs;
        applyTimeOffset();
        showMovieOffset(dialog);
    });
    connect(dialog, &InfoDialog::movieOffsetChangedByUi, this, [this](bool own, double offsetMs) {
        const QString movie = m_engine->status()->movieUri();
        if (movie.isEmpty())
            return;
        QSettings store = RivelleSettings::open();
        if (own)
            MovieOffsets::save(store, movie, offsetMs);
        else
            MovieOffsets::remove(store, movie);
        applyTimeOffset();
    });
    connect(m_engine->status(), &ControlEngineStatus::movieChanged, dialog,
            [this, dialog] { showMovieOffset(dialog); });
}
