#pragma once
// An OpenGL 3.3 core context with no window, through EGL: Mesa's surfaceless platform first,
// then an EGL device, then the default display with a small pbuffer.
#include <memory>
#include <string>

namespace frontend {

class EglContext {
  public:
    // The context, made current; nullptr with the reason in `error` when no EGL device works.
    static std::unique_ptr<EglContext> Create(std::string& error);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool MakeCurrent();
    // "Mesa llvmpipe (LLVM ...)", for logs.
    const std::string& renderer() const { return renderer_; }

  private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    std::string renderer_;
};

}  // namespace frontend
