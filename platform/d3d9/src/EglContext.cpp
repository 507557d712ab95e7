#include "EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace d3d9gl {

namespace {

std::string withEglError(const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, unsigned(eglGetError()));
    return text;
}

// The surfaceless display is open while a context lives. Terminating it with
// the last context stops the driver's worker threads (llvmpipe keeps sixteen
// of them), so none outlives the devices into the program's exit.
struct SharedDisplay {
    std::mutex lock;
    EGLDisplay display = EGL_NO_DISPLAY;
    int contexts = 0;
};

SharedDisplay& sharedDisplay()
{
    static SharedDisplay shared;
    return shared;
}

// Mesa unloads its driver when the display terminates. Keeping it loaded
// spares reloading it (and LLVM) for the next display, and lets a leak report
// at exit still name the driver its suppressions refer to.
void keepDriverLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::string> drivers;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* found) {
                const char* name = info->dlpi_name;
                if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                    static_cast<std::vector<std::string>*>(found)->push_back(name);
                return 0;
            },
            &drivers);
        for (const std::string& driver : drivers)
            dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    });
}

// The display, or EGL_NO_DISPLAY with the reason it could not be opened.
EGLDisplay openDisplay(std::string& failure)
{
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
        failure = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless): "
                  "is Mesa's EGL (libegl-mesa0) installed?";
        return EGL_NO_DISPLAY;
    }
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        failure = "EGL has no eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        failure = withEglError("EGL cannot open the surfaceless display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        failure = withEglError("EGL cannot initialise the surfaceless display: "
                               "is a Mesa driver (libgl1-mesa-dri) installed?");
        return EGL_NO_DISPLAY;
    }
    keepDriverLoaded();
    return display;
}

// Closes the display once no context uses it; the caller holds the lock.
void closeUnusedDisplay(SharedDisplay& shared)
{
    if (shared.contexts > 0 || shared.display == EGL_NO_DISPLAY)
        return;
    eglTerminate(shared.display);
    eglReleaseThread();
    shared.display = EGL_NO_DISPLAY;
}

// A new context on the shared display; the caller holds the lock.
EGLContext createContext(EGLDisplay display, std::string& failure)
{
    if (!eglBindAPI(EGL_OPENGL_API)) {
        failure = withEglError("EGL does not offer the OpenGL API");
        return EGL_NO_CONTEXT;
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
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        failure = withEglError("EGL cannot create an OpenGL 4.5 core context");
        return EGL_NO_CONTEXT;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        failure = withEglError("EGL cannot make an OpenGL context current without a surface");
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    return context;
}

} // namespace

std::unique_ptr<EglContext> EglContext::create(std::string& failure)
{
    SharedDisplay& shared = sharedDisplay();
    const std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.display == EGL_NO_DISPLAY) {
        shared.display = openDisplay(failure);
        if (shared.display == EGL_NO_DISPLAY)
            return nullptr;
    }
    const EGLContext context = createContext(shared.display, failure);
    if (context == EGL_NO_CONTEXT) {
        closeUnusedDisplay(shared);
        return nullptr;
    }
    ++shared.contexts;
    failure.clear();
    return std::unique_ptr<EglContext>(new EglContext(shared.display, context));
}

EglContext::~EglContext()
{
    SharedDisplay& shared = sharedDisplay();
    const std::lock_guard<std::mutex> guard(shared.lock);
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
    --shared.contexts;
    closeUnusedDisplay(shared);
}

void EglContext::makeCurrent() const
{
    if (eglGetCurrentContext() != context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
}

} // namespace d3d9gl
