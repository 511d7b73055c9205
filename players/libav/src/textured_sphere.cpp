/*
 * Builds a flat-shaded UV sphere as an interleaved vertex array and draws the current video frame
 * on it with a fixed pair of shaders. makeSphere gives every triangle three vertices of its own,
 * so the indices simply count upward. TexturedSphere uploads that geometry once, at construction,
 * into a vertex buffer and an index buffer. render() binds the current frame's texture and draws
 * with the matrix setMatrix last provided, and draws nothing while that pointer is null.
 */
#include "textured_sphere.h"

#include "normal_mode.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>

namespace {

// Negates each position's x before applying the matrix, which mirrors the sphere left to right.
// The normals in the vertex array are never read.
const char* const VertexShader =
    "\n\t\t#version 110\n\t\tuniform mat4 matrixModelViewProjection;\n\t\tattribute vec3 "
    "vertexPosition;\n\t\tattribute vec2 vertexTexCoord;\n\t\tvarying vec2 texCoord;\n\t\tvoid "
    "main()\n\t\t{\n\t\t\ttexCoord = vertexTexCoord;\n\t\t\tgl_Position = "
    "matrixModelViewProjection "
    "* vec4(vec3(-vertexPosition.x, vertexPosition.y, vertexPosition.z), 1.0);\n\t\t}\n\t";
const char* const FragmentShader =
    "\n\t\t#version 110\n\t\tuniform sampler2D map;\n\t\tvarying vec2 texCoord;\n\t\tvoid "
    "main()\n\t\t{\n\t\t\tvec3 color = texture2D(map, texCoord).rgb;\n\t\t\tgl_FragColor = "
    "vec4(color, 1);\n\t\t}\n\t";

constexpr float Pi = 3.14159265358979f;

} // namespace

SphereGeometry makeSphere(float radius, int sectors, int stacks)
{
    // Fewer sectors or stacks could not close a solid, so the counts are raised to 3 and 2.
    sectors = std::max(sectors, 3);
    stacks = std::max(stacks, 2);
    struct Point
    {
        QVector3D position;
        float u, v;
    };
    auto point = [&](int stack, int sector) {
        // Stack 0 is at +π/2, the pole at z = radius, and stack `stacks` is at -π/2. v runs from 0
        // at the top to 1 at the bottom. Sector `sectors` repeats sector 0's position but with u =
        // 1, so the texture wraps once around without a gap.
        const float stackAngle =
            Pi / 2 - static_cast<float>(stack) * Pi / static_cast<float>(stacks);
        const float sectorAngle = static_cast<float>(sector) * 2 * Pi / static_cast<float>(sectors);
        return Point{QVector3D(radius * std::cos(stackAngle) * std::cos(sectorAngle),
                               radius * std::cos(stackAngle) * std::sin(sectorAngle),
                               radius * std::sin(stackAngle)),
                     static_cast<float>(sector) / static_cast<float>(sectors),
                     static_cast<float>(stack) / static_cast<float>(stacks)};
    };
    SphereGeometry geometry;
    // Flat shading: each triangle has its own three vertices carrying the face's normal.
    auto triangle = [&](const Point& a, const Point& b, const Point& c) {
        QVector3D normal =
            QVector3D::crossProduct(b.position - a.position, c.position - a.position);
        // A triangle with no area gets a zero normal instead of the NaN that normalizing it would
        // give.
        normal = normal.length() > 1e-6f ? normal.normalized() : QVector3D();
        for (const Point* p : {&a, &b, &c}) {
            // Each vertex is 8 floats, so the vertex count is the array size divided by 8.
            geometry.indices.push_back(static_cast<unsigned>(geometry.vertices.size() / 8));
            geometry.vertices.insert(geometry.vertices.end(),
                                     {p->position.x(), p->position.y(), p->position.z(), normal.x(),
                                      normal.y(), normal.z(), p->u, p->v});
        }
    };
    for (int stack = 0; stack < stacks; ++stack) {
        for (int sector = 0; sector < sectors; ++sector) {
            const Point topLeft = point(stack, sector), topRight = point(stack, sector + 1);
            const Point bottomLeft = point(stack + 1, sector),
                        bottomRight = point(stack + 1, sector + 1);
            // In the top stack the two upper points meet at the pole, and in the bottom stack the
            // two lower points do, so those rows get one triangle per sector. With 256 × 256 that
            // makes 256 × 510 = 130560 triangles and 391680 vertices.
            if (stack != 0)
                triangle(topLeft, bottomLeft, topRight);
            if (stack != stacks - 1)
                triangle(topRight, bottomLeft, bottomRight);
        }
    }
    return geometry;
}

// Radius 5 at 256 × 256. The buffers copy m_geometry, which is declared and therefore built before
// them.
TexturedSphere::TexturedSphere(CurrentFrameSlot& currentFrame)
    : m_currentFrame(currentFrame), m_geometry(makeSphere(5.0f, 256, 256)),
      m_vertices(m_geometry.vertices.data(), m_geometry.vertices.size() * sizeof(float)),
      m_indices(m_geometry.indices.data(), m_geometry.indices.size() * sizeof(unsigned),
                m_geometry.indices.size()),
      m_program(VertexShader, FragmentShader)
{
}

void TexturedSphere::render()
{
    // With no matrix nothing is drawn, not even a clear.
    if (!m_matrix)
        return;
    const GLuint texture = uploadCurrentFrame(m_currentFrame);
    m_program.bind();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(m_program.uniform("map"), 0);
    // Colour and depth are cleared on every draw; the sphere covers the whole view from its
    // centre.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    const GLint position = m_program.attribute("vertexPosition");
    const GLint coordinates = m_program.attribute("vertexTexCoord");
    m_vertices.bind();
    m_indices.bind();
    // Eight floats per vertex. The texture coordinate follows the 3 position and 3 normal floats,
    // at offset 6; the normal is not bound.
    constexpr GLsizei Stride = 8 * sizeof(float);
    // An attribute the program does not use reports -1 and is skipped.
    if (position >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, Stride,
                              nullptr);
    }
    if (coordinates >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(coordinates));
        glVertexAttribPointer(static_cast<GLuint>(coordinates), 2, GL_FLOAT, GL_FALSE, Stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
    }
    glUniformMatrix4fv(m_program.uniform("matrixModelViewProjection"), 1, GL_FALSE,
                       m_matrix->constData());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.indexCount()), GL_UNSIGNED_INT,
                   nullptr);
    // Attributes, buffers, texture and program are all released so the next renderer starts from
    // clean state.
    if (position >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(position));
    if (coordinates >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(coordinates));
    m_vertices.unbind();
    m_indices.unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    m_program.unbind();
}
