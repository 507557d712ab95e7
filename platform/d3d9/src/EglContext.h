// A headless OpenGL 4.5 core context on Mesa's surfaceless EGL platform.
#pragma once

#include <memory>
#include <string>

namespace d3d9gl {

class EglContext {
public:
    // Null when no display or no 4.5 core context is available; the reason
    // then goes to failure.
    static std::unique_ptr<EglContext> create(std::string& failure);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    void makeCurrent() const;

private:
    EglContext(void* display, void* context) : display_(display), context_(context) {}

    void* display_;
    void* context_;
};

} // namespace d3d9gl
