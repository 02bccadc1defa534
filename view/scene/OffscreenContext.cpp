/*
 * Builds a headless OpenGL context in steps: platform display, initialisation, API binding,
 * configuration, context, then making it current. It stops at the first failure and leaves the
 * reason in error_. display_ is stored once initialised and context_ only once current. The
 * destructor therefore terminates any initialised display and destroys only a context that was
 * made current. Without a context, the queries return 0 or an empty name.
 */
#include "OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

OffscreenContext::OffscreenContext()
{
    // The platform is named explicitly: EGL's default display would look
    // for a window system first.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error_ = "EGL has no surfaceless platform (Mesa's EGL_MESA_platform_surfaceless)";
        return;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error_ = "EGL could not be initialised on the surfaceless platform";
        return;
    }
    // Stored as soon as initialised, so the destructor terminates the display even when a later
    // step fails.
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL offers no desktop OpenGL";
        return;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // With EGL_KHR_no_config_context a context needs no configuration, so choosing one is skipped
    // and EGL_NO_CONFIG_KHR is passed instead.
    const bool noConfig = extensions && std::string(extensions).find("EGL_KHR_no_config_context") != std::string::npos;
    if (!noConfig && (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)) {
        error_ = "EGL has no configuration for desktop OpenGL";
        return;
    }
    // The window's drawing is fixed-function OpenGL 2.1.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, noConfig ? EGL_NO_CONFIG_KHR : config, EGL_NO_CONTEXT,
                                          contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error_ = "EGL could not create an OpenGL 2.1 context";
        return;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The context is not yet in context_, so it is destroyed here; the destructor would not
        // reach it.
        eglDestroyContext(display, context);
        error_ = "the OpenGL context could not be made current without a surface";
        return;
    }
    context_ = context;
}

OffscreenContext::~OffscreenContext()
{
    if (!display_)
        return;
    if (context_) {
        // The context is released from this thread before it is destroyed.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    eglTerminate(display_);
}

int OffscreenContext::maxPictureSide() const
{
    if (!context_)
        return 0;
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // The smallest of the two viewport limits and the renderbuffer limit bounds a picture that is
    // drawn into a framebuffer and read back. A query that writes nothing leaves 0, and std::max
    // keeps the result at 0 or more.
    return std::max(0, std::min({viewport[0], viewport[1], renderbuffer}));
}

std::string OffscreenContext::renderer() const
{
    // glGetString is called only with a context; a null name becomes an empty string.
    const auto* name = context_ ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : nullptr;
    return name ? name : "";
}
