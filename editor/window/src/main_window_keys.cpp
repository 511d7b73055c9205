// The window's transport keys: Space plays or pauses, Left/Right step one sample (with Shift
// one second), Home/End go to the ends. They work wherever the focus is in the window, except
// that a text field keeps the keys it types and edits with (it takes them before any shortcut),
// and a focused slider keeps its arrow keys.
#include "editor_main_window.h"

#include "seek_widget.h"
#include "track_rows_controller.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace {

constexpr int DefaultIntervalMs = 10;

} // namespace

void EditorMainWindow::setUpTransportKeys()
{
    const auto onKey = [this](const QKeySequence& keys, std::function<void()> act) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(act));
    };
    onKey(QKeySequence(Qt::Key_Space), [this] {
        if (m_playButton->isEnabled())
            onPlayButtonClicked();
    });
    const struct
    {
        int key;
        int sign;
        bool second;
    } steps[] = {{Qt::Key_Left, -1, false},
                 {Qt::Key_Right, 1, false},
                 {Qt::SHIFT + Qt::Key_Left, -1, true},
                 {Qt::SHIFT + Qt::Key_Right, 1, true}};
    for (const auto& step : steps) {
        onKey(QKeySequence(step.key), [this, step] {
            if (forwardToFocusedSlider(step.key))
                return;
            const std::uint32_t interval =
                m_controller.interval() ? m_controller.interval() : DefaultIntervalMs;
            const int samples = step.second ? std::max(1, int(1000 / interval)) : 1;
            moveCursorByKey(m_rows->state().cursor() + step.sign * samples);
        });
    }
    onKey(QKeySequence(Qt::Key_Home), [this] {
        if (!forwardToFocusedSlider(Qt::Key_Home))
            moveCursorByKey(0);
    });
    onKey(QKeySequence(Qt::Key_End), [this] {
        if (!forwardToFocusedSlider(Qt::Key_End))
            moveCursorByKey(static_cast<int>(m_controller.sampleCount()) - 1);
    });
}

bool EditorMainWindow::forwardToFocusedSlider(int keys)
{
    auto* slider = qobject_cast<QAbstractSlider*>(QApplication::focusWidget());
    // The seek bar's slider is the play position itself: the keys move it by the path's samples.
    if (!slider || slider->window() != this || (m_seekWidget && m_seekWidget->isAncestorOf(slider)))
        return false;
    const auto modifiers = Qt::KeyboardModifiers(keys & Qt::KeyboardModifierMask);
    QKeyEvent press(QEvent::KeyPress, keys & ~Qt::KeyboardModifierMask, modifiers);
    QApplication::sendEvent(slider, &press);
    return true;
}

void EditorMainWindow::moveCursorByKey(int index)
{
    const int count = static_cast<int>(m_controller.sampleCount());
    if (count < 1 || !UiStateRules::seekAllowed(m_uiState))
        return;
    const int target = std::clamp(index, 0, count - 1);
    seekToIndex(target);
    m_rows->reveal(target);
}
