#pragma once
// Draws a FrameScene with OpenGL 3.3: shadow map, instanced lit meshes, the sky behind them,
// transparent meshes back to front, lines, particle billboards (the large ones in a quarter-size
// layer), then the UI canvas on top.
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/frame_scene.h"
#include "frontend/gl_target.h"

namespace frontend {

struct RenderStats {
    size_t drawCalls = 0;
    size_t instances = 0;
};

// Milliseconds each stage of the last frame took, measured only while stage timing is on. Every
// stage ends with glFinish so the work queued in it is counted in it; the stalls make a timed
// frame slower than an untimed one.
struct StageTimes {
    double plan = 0.0;         // batching, sorting and the instance upload
    double shadows = 0.0;      // the shadow map
    double opaque = 0.0;       // clearing the target and the lit opaque meshes
    double sky = 0.0;          // the sky, in the pixels the opaque meshes left
    double transparent = 0.0;  // blended meshes
    double particles = 0.0;    // lines and particle billboards, with the quarter-size layer
    double ui = 0.0;           // the canvas
};

class GlRenderer {
  public:
    // Needs a current OpenGL 3.3 core context; nullptr with the reason in `error` otherwise.
    static std::unique_ptr<GlRenderer> Create(std::string& error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws the frame into `framebuffer` (0: the window) of the given pixel size.
    void Draw(const FrameScene& scene, glm::ivec2 size, GLuint framebuffer = 0);
    const RenderStats& stats() const { return stats_; }
    void SetStageTiming(bool on) { stageTiming_ = on; }
    const StageTimes& stageTimes() const { return stageTimes_; }

    // The RGBA pixels of the bound read framebuffer, rows bottom-up.
    static std::vector<uint8_t> ReadPixels(glm::ivec2 size, GLuint framebuffer = 0);

  private:
    struct GpuMesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
        uint64_t version = 0;
        uint64_t usedFrame = 0;
        bool flatFaces = false;  // lit per vertex when seen from the front only
    };
    struct GpuTexture {
        GLuint texture = 0;
        uint64_t version = 0;
        uint64_t usedFrame = 0;
    };
    GlRenderer() = default;
    bool Init(std::string& error);
    GpuMesh* MeshFor(const engine::Mesh* mesh);
    GLuint TextureFor(const FrameScene& scene, const void* key);
    void Evict();
    void UploadInstances(const DrawPlan& plan);
    void BindInstances(GLuint vao, size_t first);
    glm::mat4 FitShadow(const FrameView& view);
    void DrawShadows(const DrawPlan& plan, const glm::mat4& lightViewProjection);
    void DrawSky(const FrameView& view);
    void DrawMeshes(const FrameScene& scene, const DrawPlan& plan, const glm::mat4& lightViewProjection);
    void DrawLinesAndParticles(const FrameScene& scene, glm::ivec2 size, GLuint framebuffer);
    static glm::ivec2 LayerSize(glm::ivec2 size);
    // Sizes the particle layer for a target, and finds whether the target's depth can be copied.
    void PrepareLayer(glm::ivec2 size, GLuint framebuffer);
    // Sizes the layer's depth for `source` and tries one copy; false when it cannot be done.
    bool LayerTakesDepthFrom(GLuint source, glm::ivec2 size);
    void DrawUi(const FrameScene& scene, glm::ivec2 size);
    // With stage timing on: waits for the GL and books the time since the last mark to `slot`.
    void EndStage(double& slot);

    GLuint shadowProgram_ = 0, skyProgram_ = 0, unlitProgram_ = 0, uiProgram_ = 0, layerProgram_ = 0;
    GLuint emptyVao_ = 0;
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint dynamicVao_ = 0, dynamicBuffer_ = 0;
    size_t dynamicCapacity_ = 0;
    GLuint uiVao_ = 0, uiBuffer_ = 0;
    size_t uiCapacity_ = 0;
    GLuint shadowFbo_ = 0, shadowMap_ = 0;
    int shadowSize_ = 1024;
    GLuint whiteTexture_ = 0;
    // The quarter-size layer large particles are blended in.
    static constexpr int kLayerDivisor = 4;
    GLuint layerFbo_ = 0, layerColor_ = 0, layerDepth_ = 0;
    bool layerChecked_ = false, layerReady_ = false;
    glm::ivec2 layerFor_{0};
    GLuint layerFramebuffer_ = 0;
    // The frame's own target, for a framebuffer whose depth cannot be copied.
    bool useOwnTarget_ = false;
    GlTarget ownTarget_;
    std::vector<float> layerScratch_;
    std::vector<std::pair<float, const Billboard*>> order_;
    std::unordered_map<const engine::Mesh*, GpuMesh> meshes_;
    std::unordered_map<const void*, GpuTexture> textures_;
    uint64_t frame_ = 0;
    RenderStats stats_;
    bool stageTiming_ = false;
    StageTimes stageTimes_;
    std::chrono::steady_clock::time_point stageStart_;
    std::vector<float> scratch_;

    // The mesh program's variants (see MeshVariant), and the frame each last had its frame's
    // uniforms set; the frame the shadow map was last drawn in.
    static constexpr int kMeshProgramCount = 42;
    GLuint meshPrograms_[kMeshProgramCount] = {};
    uint64_t meshProgramFrame_[kMeshProgramCount] = {};
    uint64_t shadowFrame_ = 0;
    // The corner of the shadow map the last fit uses, in texels.
    glm::ivec2 shadowTexels_{1024};

    // The canvas's own programs: quads without a texture skip the fetch.
    bool InitUiPrograms(std::string& error);
    GLuint uiPlainProgram_ = 0;

    // The screen's tiles the quarter-size layer's particles reach, the only ones it is laid over.
    static constexpr int kLayerTilesX = 32, kLayerTilesY = 18;
    void MarkLayerTiles(const glm::mat4& viewProjection, glm::vec3 right, glm::vec3 up, const Billboard& b);
    std::vector<uint8_t> layerTiles_;
    // Indices drawing the stream's quads (four vertices each) as triangle pairs; binds them to
    // the bound vertex array, grown to hold `quads`.
    void BindQuadIndices(size_t quads);
    GLuint quadIndices_ = 0;
    size_t quadIndexCapacity_ = 0;
};

}  // namespace frontend
