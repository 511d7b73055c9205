#pragma once
// What the player sees of its video widget: the view that draws a render mode, and the input
// face that offers mouse gestures to listeners (the 360° view looks around with them).
#include "gl/gl_objects.h"

#include <functional>
#include <mutex>
#include <set>

class IRenderView
{
public:
    virtual ~IRenderView() = default;
    // The mode drawn from now on (not owned; null draws nothing).
    virtual void setMode(GL::IRenderable* mode) = 0;
    // Runs `action` with the widget's OpenGL context current (GUI thread only).
    virtual void run(const std::function<void()>& action) = 0;
    virtual bool isInitialized() = 0;
};

class IInputListener
{
public:
    virtual ~IInputListener() = default;
    virtual void onMousePress(float x, float y) = 0;
    virtual void onMouseRelease(float x, float y) = 0;
    virtual void onMouseMove(float x, float y, float dx, float dy) = 0;
    virtual void onWheel(float horizontal, float vertical) = 0;
};

class AbstractInputHandler
{
public:
    virtual ~AbstractInputHandler() = default;
    void addInputListener(IInputListener* listener);
    void removeInputListener(IInputListener* listener);

protected:
    void offerPress(float x, float y);
    void offerRelease(float x, float y);
    void offerMove(float x, float y, float dx, float dy);
    void offerWheel(float horizontal, float vertical);

private:
    std::mutex m_mutex;
    std::set<IInputListener*> m_listeners;
};

// A render mode: draws the current frame its own way into a widget of the stored size.
class AbstractMode : public GL::IRenderable
{
public:
    void resize(int width, int height) override
    {
        m_width = width;
        m_height = height;
    }

protected:
    int m_width = 0;
    int m_height = 0;
};
