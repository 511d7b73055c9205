/*
 * Keeps two bounded stacks of effects, one for undo and one for redo, and moves each effect
 * between them as it is applied, undone or redone. push, undo and redo all go through runHere:
 * begin builds a Job from the given effect or from the top of the right stack, the job runs to its
 * end, and finish files the effect by action and outcome before telling the listener. Effects that
 * use a dropped snapshot are moved aside by forgetSnapshot. They are destroyed at the next begin,
 * clear or releaseForgotten.
 */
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
    // Dropping from the front removes the oldest step, so a full stack stays at Capacity and the
    // newest step is kept.
    if (stack.size() >= Capacity)
        stack.pop_front();
    stack.push_back(std::move(effect));
}

void EffectManager::push(std::unique_ptr<IEffect> effect)
{
    runHere(EffectAction::Apply, std::move(effect));
}

void EffectManager::undo()
{
    runHere(EffectAction::Undo);
}

void EffectManager::redo()
{
    runHere(EffectAction::Redo);
}

void EffectManager::runHere(EffectAction action, std::unique_ptr<IEffect> effect)
{
    Job job = begin(action, std::move(effect));
    EffectProgress unwatched; // nobody asks to cancel: the step runs to its end
    const bool completed = job.run(unwatched);
    finish(std::move(job), completed);
}

EffectManager::Job EffectManager::begin(EffectAction action, std::unique_ptr<IEffect> effect)
{
    // Clearing the container destroys the effects that forgetSnapshot set aside before any new
    // step runs.
    m_forgotten.clear();
    Job job;
    job.action = action;
    if (action == EffectAction::Apply) {
        job.effect = std::move(effect);
        return job;
    }
    Stack& from = action == EffectAction::Undo ? m_undo : m_redo;
    // On an empty stack job.effect stays null, and finish then returns without notifying.
    if (!from.empty()) {
        job.effect = std::move(from.back());
        from.pop_back();
    }
    return job;
}

void EffectManager::finish(Job job, bool completed)
{
    if (!job.effect)
        return;
    switch (job.action) {
    case EffectAction::Apply:
        if (!completed)
            return; // the path is as it was: nothing to undo
        // Redoing an older step over this change would overwrite it.
        m_redo.clear();
        append(m_undo, std::move(job.effect));
        break;
    case EffectAction::Undo:
        // A completed undo becomes redoable. An undo that did not complete goes back on the undo
        // stack. It was just popped, so append drops nothing.
        append(completed ? m_redo : m_undo, std::move(job.effect));
        break;
    case EffectAction::Redo:
        append(completed ? m_undo : m_redo, std::move(job.effect));
        break;
    }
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
    // Matching effects are moved, not destroyed, and the listener hears nothing yet.
    // releaseForgotten or clear reports the change.
    for (Stack* stack : {&m_undo, &m_redo}) {
        for (auto it = stack->begin(); it != stack->end();) {
            if ((*it)->snapshots().contains(snapshotId)) {
                m_forgotten.push_back(std::move(*it));
                // erase returns the next element, so the iterator is advanced only in the else
                // branch.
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
    // With no listener set, changes go unreported.
    if (m_listener)
        m_listener->historyChanged(canUndo(), canRedo());
}
