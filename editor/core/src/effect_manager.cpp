#include "editor/effect_manager.h"

#include <algorithm>

EffectManager::~EffectManager()
{
    m_listener = nullptr;
    m_forgotten.clear();
    m_undo.clear();
    m_redo.clear();
}

void EffectManager::append(Stack& stack, std::unique_ptr<IEffect> effect)
{
    if (stack.size() >= Capacity)
        stack.pop_front();
    stack.push_back(std::move(effect));
}

void EffectManager::push(std::unique_ptr<IEffect> effect)
{
    m_forgotten.clear();
    if (!effect)
        return;
    effect->apply();
    // Redoing an older step over this change would overwrite it.
    m_redo.clear();
    append(m_undo, std::move(effect));
    notify();
}

void EffectManager::undo()
{
    step(m_undo, m_redo, &IEffect::undo);
}

void EffectManager::redo()
{
    step(m_redo, m_undo, &IEffect::redo);
}

void EffectManager::step(Stack& from, Stack& to, void (IEffect::*action)())
{
    m_forgotten.clear();
    if (from.empty())
        return;
    std::unique_ptr<IEffect> effect = std::move(from.back());
    from.pop_back();
    ((*effect).*action)();
    append(to, std::move(effect));
    notify();
}

void EffectManager::clear()
{
    m_forgotten.clear();
    m_undo.clear();
    m_redo.clear();
    notify();
}

void EffectManager::forgetSnapshot(int snapshotId)
{
    for (Stack* stack : {&m_undo, &m_redo}) {
        for (auto it = stack->begin(); it != stack->end();) {
            if ((*it)->snapshots().contains(snapshotId)) {
                m_forgotten.push_back(std::move(*it));
                it = stack->erase(it);
            } else {
                ++it;
            }
        }
    }
}

void EffectManager::releaseForgotten()
{
    if (m_forgotten.empty())
        return;
    m_forgotten.clear();
    notify();
}

void EffectManager::notify()
{
    if (m_listener)
        m_listener->historyChanged(canUndo(), canRedo());
}
