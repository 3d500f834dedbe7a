/*
 * Finds a display on which an OpenGL 3.3 core context can be made and kept current without a
 * window. Create walks the candidates from Displays in order, and the first one that passes each
 * step wins; a failure at a step moves on to the next candidate. The object is built after the
 * context is already current, so its destructor can count on a real display and context, while the
 * surface may be missing. Callers who switch contexts come back through MakeCurrent.
 */
#include "frontend/egl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

namespace frontend {

namespace {

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    // A hit counts only as a whole word, bounded by spaces or the ends of the list, so a name that
    // is merely the start of a longer one does not match.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// Candidate displays in the order tried.
std::vector<std::pair<EGLDisplay, bool>> Displays() {
    std::vector<std::pair<EGLDisplay, bool>> out;  // display, needs a pbuffer
    // EGL answers null here when it has no client extensions; HasExtension then says no, and the
    // default display is left as the one candidate.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_EXT_platform_base")) {
        if (HasExtension(client, "EGL_MESA_platform_surfaceless"))
            out.emplace_back(
                eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), false);
        if (HasExtension(client, "EGL_EXT_platform_device") &&
            HasExtension(client, "EGL_EXT_device_enumeration")) {
            EGLDeviceEXT devices[8];
            EGLint count = 0;
            if (eglQueryDevicesEXT(8, devices, &count))
                for (EGLint i = 0; i < count; ++i)
                    out.emplace_back(eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr),
                                     false);
        }
    }
    out.emplace_back(eglGetDisplay(EGL_DEFAULT_DISPLAY), true);
    return out;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error) {
    error.clear();
    // Displays are never terminated: EGL shares one per platform across the process.
    for (auto [display, needsSurface] : Displays()) {
        if (display == EGL_NO_DISPLAY) continue;
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) continue;
        // EGL starts out bound to OpenGL ES, so desktop OpenGL has to be chosen before the context
        // is created.
        if (!eglBindAPI(EGL_OPENGL_API)) continue;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        eglChooseConfig(display, configAttribs, &config, 1, &configs);
        // A pbuffer cannot be made without a config. The other displays may go on without one,
        // through EGL_NO_CONFIG_KHR.
        if (configs == 0 && needsSurface) continue;
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         3,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        EGLContext context =
            eglCreateContext(display, configs ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
        if (context == EGL_NO_CONTEXT) continue;
        EGLSurface surface = EGL_NO_SURFACE;
        if (needsSurface) {
            const EGLint pbufferAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            // If this fails it gives EGL_NO_SURFACE, and eglMakeCurrent below decides whether the
            // display still serves.
            surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
        }
        if (!eglMakeCurrent(display, surface, surface, context)) {
            // What this candidate made is released before the next is tried; the display stays
            // initialised.
            if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
            eglDestroyContext(display, context);
            continue;
        }
        auto out = std::unique_ptr<EglContext>(new EglContext());
        out->display_ = display;
        out->context_ = context;
        out->surface_ = surface;
        // These strings can be read because the context is current by now.
        const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        out->renderer_ = std::string(vendor ? vendor : "?") + " " + (renderer ? renderer : "?");
        return out;
    }
    error = "no EGL device with OpenGL 3.3 (install libegl-mesa0 and libgl1-mesa-dri for software rendering)";
    return nullptr;
}

EglContext::~EglContext() {
    auto display = static_cast<EGLDisplay>(display_);
    // The context is released first, since EGL puts off destroying one that is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    eglDestroyContext(display, static_cast<EGLContext>(context_));
}

bool EglContext::MakeCurrent() {
    auto display = static_cast<EGLDisplay>(display_);
    // One surface serves for drawing and reading; with no pbuffer the context is bound without
    // any.
    auto surface = static_cast<EGLSurface>(surface_ ? surface_ : EGL_NO_SURFACE);
    return eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(context_));
}

}  // namespace frontend
