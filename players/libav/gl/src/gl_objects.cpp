/*
 * Gives each GL wrapper its object: constructors generate a name and, except for FBO and RBO, bind
 * it and set it up, so creating one changes the current binding for its target. Destructors delete
 * by name, and unbind() binds 0 to the same target. Program compiles both shaders into one log,
 * links them even after a failed compile, and then frees the shaders. Every call needs a current
 * context with GLEW's entry points loaded.
 */
#include "gl/gl_objects.h"

#include <vector>

namespace GL {

// Leaves the new texture bound to GL_TEXTURE_2D; with null pixels, storage is allocated with
// undefined contents, and every channel is one unsigned byte.
Texture::Texture(int width, int height, GLenum format, GLint internalFormat, const void* pixels)
    : m_format(format), m_internalFormat(internalFormat)
{
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, m_internalFormat, width, height, 0, m_format, GL_UNSIGNED_BYTE,
                 pixels);
}
Texture::~Texture()
{
    glDeleteTextures(1, &m_name);
}
void Texture::bind()
{
    glBindTexture(GL_TEXTURE_2D, m_name);
}
void Texture::unbind()
{
    glBindTexture(GL_TEXTURE_2D, 0);
}

VAO::VAO()
{
    // The VAO stays bound, so a VBO or IBO created and set up next is recorded in its state.
    glGenVertexArrays(1, &m_name);
    glBindVertexArray(m_name);
}
VAO::~VAO()
{
    glDeleteVertexArrays(1, &m_name);
}
void VAO::bind()
{
    glBindVertexArray(m_name);
}
void VAO::unbind()
{
    glBindVertexArray(0);
}

VBO::VBO(const void* data, std::size_t sizeBytes)
{
    // Leaves the buffer bound to GL_ARRAY_BUFFER with its contents uploaded once as static data.
    glGenBuffers(1, &m_name);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeBytes), data, GL_STATIC_DRAW);
}
VBO::~VBO()
{
    glDeleteBuffers(1, &m_name);
}
void VBO::bind()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
}
void VBO::unbind()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

IBO::IBO(const void* data, std::size_t sizeBytes, std::size_t indexCount) : m_indexCount(indexCount)
{
    glGenBuffers(1, &m_name);
    // The element array binding is part of the bound VAO's state, so creating an IBO while a VAO
    // is bound attaches it to that VAO.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeBytes), data, GL_STATIC_DRAW);
}
IBO::~IBO()
{
    glDeleteBuffers(1, &m_name);
}
void IBO::bind()
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
}
void IBO::unbind()
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

FBO::FBO()
{
    // A generated name becomes a framebuffer only on its first bind, which is left to the caller.
    glGenFramebuffers(1, &m_name);
}
FBO::~FBO()
{
    glDeleteFramebuffers(1, &m_name);
}
void FBO::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_name);
}
void FBO::unbind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RBO::RBO()
{
    glGenRenderbuffers(1, &m_name);
}
RBO::~RBO()
{
    glDeleteRenderbuffers(1, &m_name);
}
void RBO::bind()
{
    glBindRenderbuffer(GL_RENDERBUFFER, m_name);
}
void RBO::unbind()
{
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

MultisampleTexture::MultisampleTexture(int samples, int width, int height)
{
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, m_name);
    // Fixed sample locations; multisample textures need GL 3.2 or the matching extension.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA, width, height, GL_TRUE);
}
MultisampleTexture::~MultisampleTexture()
{
    glDeleteTextures(1, &m_name);
}
void MultisampleTexture::bind()
{
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, m_name);
}
void MultisampleTexture::unbind()
{
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}

namespace {

// Returns the shader or program log, or an empty string when there is none.
std::string infoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null, so 1 or less means an empty log.
    if (length <= 1)
        return std::string();
    // One extra zeroed byte keeps the text terminated even if the driver writes fewer characters.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

// The shader is returned even when it fails, so Program can still attach and delete it.
GLuint compile(GLenum type, const char* source, bool& ok, std::string& log)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // ok is only ever cleared here, so a failure in the first shader stays recorded after the
    // second compiles.
    ok = ok && status == GL_TRUE;
    log += infoLog(shader, false);
    return shader;
}

} // namespace

Program::Program(const char* vertexSource, const char* fragmentSource)
{
    bool compiled = true;
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, compiled, m_log);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, compiled, m_log);
    // Linking still runs after a failed compile, so the link log is collected too; m_linked needs
    // both steps to succeed.
    m_name = glCreateProgram();
    glAttachShader(m_name, vertex);
    glAttachShader(m_name, fragment);
    glLinkProgram(m_name);
    GLint status = GL_FALSE;
    glGetProgramiv(m_name, GL_LINK_STATUS, &status);
    m_linked = compiled && status == GL_TRUE;
    m_log += infoLog(m_name, true);
    // The program keeps what it needs; the shaders go once it is linked.
    glDetachShader(m_name, vertex);
    glDetachShader(m_name, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}
Program::~Program()
{
    glDeleteProgram(m_name);
}
void Program::bind()
{
    glUseProgram(m_name);
}
void Program::unbind()
{
    glUseProgram(0);
}

} // namespace GL
