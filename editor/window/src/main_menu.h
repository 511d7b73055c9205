#pragma once
// The main window's menu bar: File, Edit, Video, VLC and Help.
#include <QMenuBar>

class Actions;
class QMenu;

class MainMenu : public QMenuBar
{
    Q_OBJECT
public:
    MainMenu(const Actions& actions, bool motionOnly, QWidget* parent = nullptr);

    QMenu* editMenu() const { return m_edit; }
    QMenu* videoMenu() const { return m_video; }
    QMenu* recentMenu() const { return m_recent; }

private:
    QMenu* m_edit;
    QMenu* m_video;
    QMenu* m_recent;
};
