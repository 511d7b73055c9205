#include "app_context.h"
#include "about_window.h"
#include "module_signature.h"
#include "player_mode_selection.h"
#include "player_modes.h"
#include "player_module_binder.h"

#include "ostra/log.h"
#include "players/imedia_player2.h"

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<bool> g_created{false};

QObject* claimSingleContext(QObject* parent)
{
    if (g_created.exchange(true))
        throw std::runtime_error("AppContext is already created");
    return parent;
}

} // namespace

AppContext::AppContext(QObject* parent) : QObject(claimSingleContext(parent)) {}

AppContext::~AppContext()
{
    delete m_aboutWindow.data();
    delete m_mainWindow.data();
    m_player.reset();
    g_created.store(false);
}

bool AppContext::selectMode(int givenMode)
{
    m_playerMode = selectPlayerMode(givenMode);
    return m_playerMode != NoPlayerMode;
}

bool AppContext::onAppStartup()
{
    const PlayerModuleBinder binder(QCoreApplication::applicationDirPath(),
                                    ModuleSignatureCheck::builtIn());
    m_player.reset(binder.createPlayer(m_playerMode));
    if (!m_player) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              tr("Failed to load player module. The application will quit now."),
                              QMessageBox::Ok);
        return false;
    }
    Ostra::logDebug("AppContext: player mode %d", m_playerMode);
    auto* window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(window);
    if (QWidget* video = m_player->videoWidget())
        layout->addWidget(video);
    m_mainWindow = window;
    window->resize(800, 600);
    window->show();
    return true;
}

void AppContext::exitApp()
{
    QCoreApplication::quit();
}

void AppContext::showAboutWindow()
{
    if (m_aboutWindow) {
        m_aboutWindow->raise();
        m_aboutWindow->showNormal();
        return;
    }
    m_aboutWindow = createEditorAboutWindow();
    m_aboutWindow->show();
}
