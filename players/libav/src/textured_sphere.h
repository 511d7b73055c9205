#pragma once
// The current frame on the inside of a large UV sphere, drawn with the matrix set for the next
// draw (none set: nothing drawn).
#include "video_frame.h"

#include <QMatrix4x4>

#include <memory>
#include <vector>

struct SphereGeometry
{
    std::vector<float> vertices; // position (3), normal (3), texture coordinate (2)
    std::vector<unsigned> indices;
};

// A flat-shaded UV sphere: sectors around, stacks from pole to pole.
SphereGeometry makeSphere(float radius, int sectors, int stacks);

class TexturedSphere : public GL::IRenderable
{
public:
    explicit TexturedSphere(CurrentFrameSlot& currentFrame);
    void setMatrix(const QMatrix4x4* modelViewProjection) { m_matrix = modelViewProjection; }
    void render() override;
    void resize(int, int) override {}

private:
    CurrentFrameSlot& m_currentFrame;
    SphereGeometry m_geometry;
    GL::VBO m_vertices;
    GL::IBO m_indices;
    GL::Program m_program;
    const QMatrix4x4* m_matrix = nullptr;
};
