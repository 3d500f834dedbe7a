#include <epoxy/gl.h>

#include <spdlog/spdlog.h>

#include "frontend/desktop.h"
#include "frontend/egl_context.h"
#include "frontend/gl_renderer.h"
#include "frontend/png_writer.h"
#include "frontend/scene_collect.h"

namespace frontend {

struct OffscreenRenderer::State {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<SceneCollector> collector;
    FrameScene scene;
    glm::ivec2 size{0};
    GLuint fbo = 0, color = 0, depth = 0;

    ~State() {
        if (!context || !context->MakeCurrent()) return;
        renderer.reset();
        if (fbo) glDeleteFramebuffers(1, &fbo);
        const GLuint rbs[] = {color, depth};
        glDeleteRenderbuffers(2, rbs);
    }
};

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        spdlog::error("offscreen rendering: size {}x{} is out of range", width, height);
        return nullptr;
    }
    auto s = std::make_unique<State>();
    std::string error;
    s->context = EglContext::Create(error);
    if (!s->context) {
        spdlog::error("offscreen rendering: {}", error);
        return nullptr;
    }
    s->renderer = GlRenderer::Create(error);
    if (!s->renderer) {
        spdlog::error("offscreen rendering: {}", error);
        return nullptr;
    }
    s->collector = std::make_unique<SceneCollector>();
    s->size = {width, height};
    glGenFramebuffers(1, &s->fbo);
    glGenRenderbuffers(1, &s->color);
    glGenRenderbuffers(1, &s->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, s->color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, s->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        spdlog::error("offscreen rendering: the {}x{} framebuffer is incomplete", width, height);
        return nullptr;
    }
    spdlog::debug("offscreen rendering {}x{} on {}", width, height, s->context->renderer());
    return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(s)));
}

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
OffscreenRenderer::~OffscreenRenderer() = default;

int OffscreenRenderer::width() const {
    return state_->size.x;
}
int OffscreenRenderer::height() const {
    return state_->size.y;
}
size_t OffscreenRenderer::lastDrawCalls() const {
    return state_->renderer->stats().drawCalls;
}
size_t OffscreenRenderer::lastInstances() const {
    return state_->renderer->stats().instances;
}

std::vector<uint8_t> OffscreenRenderer::Render(engine::Engine& engine) {
    State& s = *state_;
    s.context->MakeCurrent();
    s.collector->Collect(engine, s.size, s.scene);
    s.renderer->Draw(s.scene, s.size, s.fbo);
    return GlRenderer::ReadPixels(s.size, s.fbo);
}

bool OffscreenRenderer::CapturePng(engine::Engine& engine, const std::filesystem::path& file) {
    const std::vector<uint8_t> pixels = Render(engine);
    return WritePng(file, state_->size.x, state_->size.y, pixels);
}

}  // namespace frontend
