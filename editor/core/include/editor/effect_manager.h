#pragma once
// The undo and redo histories of effects, five steps each.
#include "editor/effects.h"

#include <deque>
#include <memory>

class IEffectManagerListener
{
public:
    virtual ~IEffectManagerListener() = default;
    virtual void historyChanged(bool /*canUndo*/, bool /*canRedo*/) {}
};

class EffectManager
{
public:
    static constexpr std::size_t Capacity = 5;

    ~EffectManager();

    void push(std::unique_ptr<IEffect> effect); // applies it and empties the redo history
    void undo();
    void redo();

    // The same three steps in halves, for running an effect's work on another thread: begin()
    // takes the effect out of its history (for Apply: takes the new one), the caller runs it
    // anywhere with Job::run() while nothing else changes the motion path or this history, and
    // hands it back to finish() on this thread. A step that did not complete (cancelled) puts
    // the effect back where it was; a cancelled new effect is deleted.
    struct Job
    {
        EffectAction action = EffectAction::Apply;
        std::unique_ptr<IEffect> effect; // null: nothing to do
        bool run(EffectProgress& progress) { return !effect || effect->run(action, progress); }
    };
    Job begin(EffectAction action, std::unique_ptr<IEffect> effect = nullptr);
    void finish(Job job, bool completed);
    void clear();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void setListener(IEffectManagerListener* listener) { m_listener = listener; }

    // Takes every effect that holds the snapshot out of both histories. Safe to call from the
    // storage's own notification: the effects are deleted, and the listener told, only by
    // releaseForgotten() (or the next change of the history), outside the storage's lock.
    void forgetSnapshot(int snapshotId);
    void releaseForgotten();

private:
    using Stack = std::deque<std::unique_ptr<IEffect>>;
    static void append(Stack& stack, std::unique_ptr<IEffect> effect);
    void runHere(EffectAction action, std::unique_ptr<IEffect> effect = nullptr);
    void notify();

    Stack m_undo;
    Stack m_redo;
    std::vector<std::unique_ptr<IEffect>> m_forgotten;
    IEffectManagerListener* m_listener = nullptr;
};
