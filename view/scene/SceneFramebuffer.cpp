/*
 * Builds an off-screen framebuffer with colour and depth renderbuffers and reads its pixels back
 * into a buffer allocated once. The constructor allocates and attaches the storage, checks that
 * the result is complete and then restores whatever framebuffer was bound, so building one does
 * not redirect drawing. bind() and release() switch drawing to it and back. read() changes and
 * restores only the read binding.
 */
#include "SceneFramebuffer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

SceneFramebuffer::SceneFramebuffer(int width, int height) : width_(width), height_(height)
{
    // A zero or negative size creates no GL objects, so valid_ stays false, read() returns nullptr
    // and the destructor deletes nothing.
    if (width <= 0 || height <= 0)
        return;
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The caller's binding is saved so that the completeness check leaves drawing where it was.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    valid_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // Only a complete framebuffer gets the read-back buffer: 640 × 480 gives 1,228,800 bytes.
    if (valid_)
        pixels_.resize(std::size_t(width) * std::size_t(height) * 4);
}

SceneFramebuffer::~SceneFramebuffer()
{
    if (framebuffer_ != 0)
        glDeleteFramebuffers(1, &framebuffer_);
    if (colour_ != 0)
        glDeleteRenderbuffers(1, &colour_);
    if (depth_ != 0)
        glDeleteRenderbuffers(1, &depth_);
}

void SceneFramebuffer::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void SceneFramebuffer::release(unsigned int previous)
{
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

const uint8_t* SceneFramebuffer::read()
{
    if (!valid_)
        return nullptr;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // An alignment of 4 matches the width × 4 stride, so rows come back with no padding between
    // them.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return pixels_.data();
}
