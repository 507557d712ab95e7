#include "EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace d3d9gl {

namespace {

std::string withEglError(const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, unsigned(eglGetError()));
    return text;
}

// The display, or EGL_NO_DISPLAY with the reason it could not be opened.
EGLDisplay surfacelessDisplay(std::string& failure)
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string displayFailure;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
            displayFailure = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless): "
                             "is Mesa's EGL (libegl-mesa0) installed?";
            return;
        }
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            displayFailure = "EGL has no eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (candidate == EGL_NO_DISPLAY) {
            displayFailure = withEglError("EGL cannot open the surfaceless display");
            return;
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (!eglInitialize(candidate, &major, &minor)) {
            displayFailure = withEglError("EGL cannot initialise the surfaceless display: "
                                          "is a Mesa driver (libgl1-mesa-dri) installed?");
            return;
        }
        display = candidate;
    });
    failure = displayFailure;
    return display;
}

} // namespace

std::unique_ptr<EglContext> EglContext::create(std::string& failure)
{
    EGLDisplay display = surfacelessDisplay(failure);
    if (display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        failure = withEglError("EGL does not offer the OpenGL API");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        config = nullptr; // surfaceless contexts do not need a config
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        4,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        failure = withEglError("EGL cannot create an OpenGL 4.5 core context");
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        failure = withEglError("EGL cannot make an OpenGL context current without a surface");
        eglDestroyContext(display, context);
        return nullptr;
    }
    failure.clear();
    return std::unique_ptr<EglContext>(new EglContext(display, context));
}

EglContext::~EglContext()
{
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
}

void EglContext::makeCurrent() const
{
    if (eglGetCurrentContext() != context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
}

} // namespace d3d9gl
