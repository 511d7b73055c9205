// The tray's seat entries and the settings' "Test" page: what moves the seat apart from a movie.
#include "app_context.h"
#include "rivelle_settings.h"
#include "seat_view.h"
#include "test_page.h"

#include "ostra/log.h"

#include <QAction>
#include <QMenu>

void AppContext::addSeatActions(QMenu* menu)
{
    // A checkable action: triggered passes its new checked state straight to parkSeat.
    m_parkAction = menu->addAction(tr("Park seat"));
    m_parkAction->setCheckable(true);
    m_parkAction->setToolTip(tr("Takes the seat to rest and holds it there"));
    connect(m_parkAction, &QAction::triggered, this, &AppContext::parkSeat);
    menu->addAction(tr("Seat view"), this, &AppContext::showSeatView);
}

void AppContext::showSeatView()
{
    // Without an engine there is no seat ring to show, so nothing opens.
    if (!m_engine)
        return;
    // Created once and then shown again; closing deletes the window because of WA_DeleteOnClose.
    if (!m_seatView) {
        m_seatView = new SeatView(m_engine->seatRing());
        m_seatView->setAttribute(Qt::WA_DeleteOnClose);
        m_seatView->setWindowIcon(QIcon(QStringLiteral(":/AppIcon.ico")));
    }
    m_seatView->show();
    m_seatView->raise();
    m_seatView->activateWindow();
}

void AppContext::parkSeat(bool parked)
{
    // The check mark is set even when the state is unchanged, so the menu agrees with a call made
    // from elsewhere.
    if (m_parkAction)
        m_parkAction->setChecked(parked);
    // An unchanged state returns here, so the log, the saved setting, the tray tooltip and
    // seatParkedChanged see each real change only once.
    if (parked == m_seatParked)
        return;
    m_seatParked = parked;
    Ostra::logDebug(parked ? "Seat parked by the user" : "Seat un-parked by the user");
    // Saved under SeatParked so the parked state is kept for the next start.
    RivelleSettings::open().setValue(QLatin1String(RivelleSettings::SeatParked), parked);
    if (m_engine)
        m_engine->setParked(parked);
    if (m_trayIcon)
        m_trayIcon->setToolTip(parked ? tr("Arvenko Rivelle (seat parked)")
                                      : tr("Arvenko Rivelle"));
    emit seatParkedChanged(parked);
}

void AppContext::connectTestPage(InfoDialog* dialog)
{
    TestPage* page = dialog->testPage();
    ControlEngineStatus* status = m_engine->status();
    // The page first gets the current playing and parked states, then follows them through the
    // connections below.
    page->setMoviePlaying(status->isMoviePlaying());
    page->setParked(m_seatParked);
    connect(status, &ControlEngineStatus::moviePlayingChanged, page, &TestPage::setMoviePlaying);
    connect(this, &AppContext::seatParkedChanged, page, &TestPage::setParked);
    // Hand moves from the page go straight to the engine as the seat's target, until the page
    // reports a release.
    connect(page, &TestPage::handMoved, this,
            [this](SDK::TelemetryRecord target) { m_engine->moveByHand(target); });
    connect(page, &TestPage::released, this, [this] { m_engine->releaseHand(); });
}
