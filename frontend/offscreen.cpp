/*
 * Draws engine frames into a framebuffer of fixed size and hands the pixels back or saves them as
 * a PNG. Create builds the context, renderer, collector and target in that order and returns null
 * if a step fails, so the other methods can count on a complete state. Each Render makes the
 * context current, collects the engine's scene, draws it and reads the target back; the scene
 * object is kept between frames and passed in again.
 */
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
    GlTarget target;

    // GL objects can only be deleted while their context is current, so the renderer and target go
    // here, before the members are destroyed. The context is declared first and therefore
    // destroyed last.
    ~State() {
        if (!context || !context->MakeCurrent()) return;
        renderer.reset();
        target.Delete();
    }
};

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height) {
    // Sizes are checked before a context is created; 16384 on a side is still accepted, 16385 is
    // not.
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
    if (!s->target.Resize(s->size)) {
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
    s.renderer->Draw(s.scene, s.size, s.target.framebuffer());
    return GlRenderer::ReadPixels(s.size, s.target.framebuffer());
}

bool OffscreenRenderer::CapturePng(engine::Engine& engine, const std::filesystem::path& file) {
    // The pixels are passed on as read, because WritePng does the row flip.
    const std::vector<uint8_t> pixels = Render(engine);
    return WritePng(file, state_->size.x, state_->size.y, pixels);
}

}  // namespace frontend
