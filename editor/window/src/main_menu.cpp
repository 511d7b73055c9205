/*
 * Builds the menu bar from the shared Actions entries and keeps pointers to the Edit, Video and
 * Recent submenus, which the window fills or toggles later. motionOnly changes the layout: File
 * gets Resize motion path instead of New motion path, Show FPS is left out, and the whole Video
 * menu is disabled.
 */
#include "main_menu.h"
#include "actions.h"

#include <QActionGroup>

MainMenu::MainMenu(const Actions& actions, bool motionOnly, QWidget* parent) : QMenuBar(parent)
{
    QMenu* file = addMenu(tr("&File"));
    file->addAction(actions[Actions::OpenVideo]);
    file->addSeparator();
    if (!motionOnly) {
        file->addAction(actions[Actions::NewMotionPath]);
        file->addSeparator();
    }
    file->addAction(actions[Actions::OpenMotionPath]);
    // Left empty here. recentMenu() hands it out so it can be filled.
    m_recent = file->addMenu(tr("Recent motion paths"));
    file->addSeparator();
    if (motionOnly) {
        file->addAction(actions[Actions::ResizeMotionPath]);
        file->addSeparator();
    }
    file->addAction(actions[Actions::SaveMotionPath]);
    file->addAction(actions[Actions::SaveMotionPathAs]);
    file->addAction(actions[Actions::ExportFunscripts]);
    file->addSeparator();
    file->addAction(actions[Actions::Exit]);

    m_edit = addMenu(tr("&Edit"));
    m_edit->addAction(actions[Actions::Undo]);
    m_edit->addAction(actions[Actions::Redo]);
    m_edit->addSeparator();
    m_edit->addAction(actions[Actions::SelectEntirePath]);
    m_edit->addAction(actions[Actions::Deselect]);
    m_edit->addAction(actions[Actions::ZoomToSelection]);
    m_edit->addAction(actions[Actions::PointsTool]);
    m_edit->addAction(actions[Actions::SnapToFrames]);
    m_edit->addSeparator();
    m_edit->addAction(actions[Actions::AddEffect]);
    m_edit->addAction(actions[Actions::Clear]);
    m_edit->addSeparator();
    m_edit->addAction(actions[Actions::SetRecorder]);
    m_edit->addAction(actions[Actions::RecorderConfiguration]);
    m_edit->addAction(actions[Actions::Tracks]);

    m_video = addMenu(tr("&Video"));
    QMenu* display = m_video->addMenu(tr("Display mode"));
    // The group, owned by the menu bar, makes Normal and 360 display exclusive. Each action is
    // added both to the group and to the submenu.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (int index : {Actions::NormalVideo, Actions::Video360}) {
        group->addAction(actions[index]);
        display->addAction(actions[index]);
    }
    if (!motionOnly)
        m_video->addAction(actions[Actions::ShowFps]);
    // The Video menu is disabled rather than left out, so both modes show the same set of menus.
    m_video->setEnabled(!motionOnly);

    addMenu(tr("V&LC"))->addAction(actions[Actions::IntegrateRivelle]);
    addMenu(tr("&Help"))->addAction(actions[Actions::About]);
}
