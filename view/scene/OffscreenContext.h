#pragma once

#include <string>

/// An OpenGL context without any display: EGL on Mesa's surfaceless
/// platform (software rendering with llvmpipe where there is no GPU), a
/// 2.1 compatibility context as the window's. It has no default
/// framebuffer: draw into a SceneFramebuffer. Current on the creating
/// thread from construction until destruction.
class OffscreenContext {
public:
    OffscreenContext();
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// True when the context was made and is current.
    bool isValid() const { return context_ != nullptr; }
    /// Why there is no context.
    const std::string& errorText() const { return error_; }
    /// The largest picture side this context can draw and read back.
    int maxPictureSide() const;
    /// The GL renderer's name (as GL_RENDERER says).
    std::string renderer() const;

private:
    void* display_ = nullptr;         // EGLDisplay
    void* context_ = nullptr;         // EGLContext
    std::string error_;
};
