#pragma once
// Small owners of OpenGL objects: each creates its object in the constructor and deletes it in
// the destructor, so every object lives exactly as long as its wrapper. All of them must be
// created, used and destroyed while the same OpenGL context is current.
#include <GL/glew.h>

#include <cstddef>
#include <string>

namespace GL {

class Object
{
public:
    virtual ~Object() = default;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    GLuint name() const { return m_name; }

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

protected:
    Object() = default;
    GLuint m_name = 0;
};

class Texture : public Object
{
public:
    // A 2D texture of width x height, linear filtering, clamped edges; `pixels` may be null.
    Texture(int width, int height, GLenum format = GL_RGBA, GLint internalFormat = GL_RGBA,
            const void* pixels = nullptr);
    ~Texture() override;
    void bind() override;
    void unbind() override;

private:
    GLenum m_format;
    GLint m_internalFormat;
};

class VAO : public Object
{
public:
    VAO();
    ~VAO() override;
    void bind() override;
    void unbind() override;
};

class VBO : public Object
{
public:
    VBO(const void* data, std::size_t sizeBytes);
    ~VBO() override;
    void bind() override;
    void unbind() override;
};

class IBO : public Object
{
public:
    IBO(const void* data, std::size_t sizeBytes, std::size_t indexCount);
    ~IBO() override;
    void bind() override;
    void unbind() override;
    std::size_t indexCount() const { return m_indexCount; }

private:
    std::size_t m_indexCount;
};

class FBO : public Object
{
public:
    FBO();
    ~FBO() override;
    void bind() override;
    void unbind() override;
};

class RBO : public Object
{
public:
    RBO();
    ~RBO() override;
    void bind() override;
    void unbind() override;
};

class MultisampleTexture : public Object
{
public:
    MultisampleTexture(int samples, int width, int height);
    ~MultisampleTexture() override;
    void bind() override;
    void unbind() override;
};

// A linked program from a vertex and a fragment shader. A shader that fails to compile yields a
// program that draws nothing; the logs are kept for whoever wants to report them.
class Program : public Object
{
public:
    Program(const char* vertexSource, const char* fragmentSource);
    ~Program() override;
    void bind() override; // glUseProgram
    void unbind() override;
    bool isLinked() const { return m_linked; }
    const std::string& log() const { return m_log; }
    GLint attribute(const char* name) const { return glGetAttribLocation(m_name, name); }
    GLint uniform(const char* name) const { return glGetUniformLocation(m_name, name); }

private:
    bool m_linked = false;
    std::string m_log;
};

// Anything a render mode draws.
class IRenderable
{
public:
    virtual ~IRenderable() = default;
    virtual void render() = 0;
    virtual void resize(int width, int height) = 0;
};

} // namespace GL
