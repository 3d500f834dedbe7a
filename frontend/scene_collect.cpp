/*
 * Flattens the engine's live components into one FrameScene per call. Collect empties the output,
 * fills the view from the camera, light and fog settings, runs the UI collector, then walks the
 * renderer lists and appends draw items. The UI pass has to come before the world meshes, because
 * it tells which mesh renderers it has already drawn. Skinned renderers go through Pose, which
 * keeps a mesh copy for each of them in skins_ between frames; a sweep at the end drops copies
 * that have gone unused.
 */
#include "frontend/scene_collect.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/media/camera.h"
#include "engine/media/light.h"
#include "engine/media/line_renderer.h"
#include "engine/media/particle_effect.h"
#include "engine/media/renderer.h"
#include "engine/media/skinned_mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/media/texture.h"
#include "frontend/ui_collect.h"

namespace frontend {

namespace {

// Frames are counted in calls of Collect: a skin last posed in frame 100 is still kept in frame
// 160 and dropped in frame 161.
constexpr uint64_t kForgetSkinAfterFrames = 60;
// Surface motion restarts after this many seconds (a single jump an hour) so the float keeps
// its precision.
constexpr double kTimeWrap = 3600.0;

// The limit sits just under one so that rounding does not make a solid colour transparent: alpha
// 0.9995 is opaque, 0.99 is not.
bool IsTransparent(const engine::Material& m) {
    return m.transparent || m.color.w < 0.999f;
}

DrawItem ItemFor(const engine::Renderer& r, const engine::Mesh* mesh, const glm::mat4& model,
                 FrameScene& out) {
    const engine::Material& m = r.DrawMaterial();
    DrawItem item;
    item.mesh = mesh;
    // A texture without pixels on either axis is left out, and the item is drawn by colour alone.
    // try_emplace keeps the first entry, so a texture shared by many items is listed once.
    if (const engine::Texture* t = m.image.get(); t && t->width > 0 && t->height > 0) {
        item.texture = t;
        out.textures.try_emplace(t, TextureData{t->width, t->height, 4, &t->pixels, 1, t->tileSize});
    }
    item.model = model;
    item.color = m.color;
    item.emission = m.emission;
    item.waves = m.waves;
    item.unlit = m.unlit;
    item.transparent = IsTransparent(m);
    // Needs item.transparent set above: a transparent item casts no shadow even when its renderer
    // asks for one.
    item.castShadows = r.castShadows && !item.transparent;
    item.receiveShadows = r.receiveShadows;
    return item;
}

}  // namespace

void SkyFromClearColor(const glm::vec3& clear, FrameView& view) {
    // A black clear colour gives a black zenith, a horizon of 0.45 grey and a ground of 0.351
    // (0.45 * 0.78).
    view.skyZenith = clear * glm::vec3(0.62f, 0.75f, 0.95f);
    view.skyHorizon = glm::mix(clear, glm::vec3(1.0f), 0.45f);
    view.skyGround = view.skyHorizon * 0.78f;
}

SceneCollector::SceneCollector() : ui_(std::make_unique<UiCollector>()) {}
// Defined here because the header only declares UiCollector, and unique_ptr needs the whole type
// to delete it.
SceneCollector::~SceneCollector() = default;

// Answers null when there is no mesh or skinning yields no vertices. The mesh belongs to skins_,
// so the pointer lasts only as long as its entry there, and the next Pose of this renderer
// overwrites its vertices.
const engine::Mesh* SceneCollector::Pose(const engine::SkinnedMeshRenderer& renderer) {
    if (!renderer.mesh) return nullptr;
    renderer.ComputeSkinned(positions_, normals_);
    if (positions_.empty()) return nullptr;
    Skin& skin = skins_[&renderer];
    // A new renderer at a freed one's address, or an edited source mesh, starts the copy afresh.
    if (skin.owner.Get() != &renderer || !skin.mesh || skin.sourceVersion != renderer.mesh->version()) {
        skin.owner.Reset(const_cast<engine::SkinnedMeshRenderer*>(&renderer));
        skin.mesh = std::make_unique<engine::Mesh>(*renderer.mesh);
        skin.mesh->SetSkin({}, {});
        skin.sourceVersion = renderer.mesh->version();
    }
    // Stamps the entry as used, which keeps it out of the sweep at the end of Collect.
    skin.usedFrame = frame_;
    skin.mesh->SetVertices(positions_);
    skin.mesh->SetNormals(normals_);
    return skin.mesh.get();
}

void SceneCollector::Collect(engine::Engine& engine, glm::ivec2 size, FrameScene& out) {
    ++frame_;
    out.hasCamera = false;
    out.meshes.clear();
    out.lines.clear();
    out.particles.clear();
    out.ui = UiDrawList();
    out.textures.clear();
    const float aspect = size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0f;

    FrameView& v = out.view;
    v = FrameView{};
    // The wrap is done in double before narrowing to float: 7205.5 seconds becomes 5.5.
    v.time = static_cast<float>(std::fmod(engine.time().now, kTimeWrap));
    if (engine::Camera* camera = engine::Camera::Main(engine)) {
        out.hasCamera = true;
        v.view = camera->ViewMatrix();
        v.projection = camera->ProjectionMatrix(aspect);
        v.cameraPosition = camera->transform().position();
        v.cameraForward = camera->transform().forward();
        v.farClip = camera->farClip;
        SkyFromClearColor(glm::vec3(camera->clearColor), v);
    }
    if (engine::DirectionalLight* light = engine::DirectionalLight::Main(engine)) {
        v.lightDirection = glm::normalize(light->direction());
        v.lightColor = light->color * light->intensity;
        v.shadows = light->shadows;
    } else {
        v.lightColor = glm::vec3(0.0f);
        v.shadows = false;
    }
    const engine::RenderSettings& settings = engine::RenderSettings::Current(engine);
    v.ambient = settings.ambientColor;
    if (settings.fog) {
        // Runs after the camera block on purpose: fog replaces the horizon and ground derived from
        // the clear colour, while the zenith stays.
        v.skyHorizon = settings.fogColor;
        v.skyGround = settings.fogColor * 0.85f;
        v.fogStart = settings.fogStart;
        // Keeps the fog range above zero: a start and end of 20 become 20 and 20.01.
        v.fogEnd = std::max(settings.fogEnd, settings.fogStart + 0.01f);
    } else {
        v.fogStart = v.fogEnd = 1e9f;
    }

    // The interface first: meshes on a canvas are drawn with it, not in the world.
    if (engine::UiScreen* screen = engine.services().Find<engine::UiScreen>())
        screen->size = glm::vec2(size);
    else
        engine.services().Set(std::make_shared<engine::UiScreen>(engine::UiScreen{glm::vec2(size)}));
    ui_->Collect(engine, size, out);
    const auto& onCanvas = ui_->meshesDrawn();

    // Each kind from its own list in the engine's index, so nothing else is looked at.
    for (engine::MeshRenderer* mr : engine.Each<engine::MeshRenderer>()) {
        if (!mr->isActiveAndEnabled() || onCanvas.count(mr)) continue;
        if (const engine::Mesh* mesh = mr->DrawMesh())
            out.meshes.push_back(ItemFor(*mr, mesh, mr->transform().localToWorld(), out));
    }
    for (engine::SkinnedMeshRenderer* sr : engine.Each<engine::SkinnedMeshRenderer>()) {
        if (!sr->isActiveAndEnabled()) continue;
        // The posed vertices are already in world space, so the model matrix is the identity; the
        // renderer's own transform here would move them twice.
        if (const engine::Mesh* mesh = Pose(*sr))
            out.meshes.push_back(ItemFor(*sr, mesh, glm::mat4(1.0f), out));
    }
    for (engine::LineRenderer* lr : engine.Each<engine::LineRenderer>()) {
        if (!lr->isActiveAndEnabled()) continue;
        lr->WorldPoints(points_);
        if (points_.size() < 2) continue;
        const glm::vec4 tint = lr->DrawMaterial().color;
        out.lines.push_back({points_, lr->width, lr->width, lr->startColor * tint, lr->endColor * tint});
    }
    for (engine::ParticleEffect* pe : engine.Each<engine::ParticleEffect>()) {
        if (!pe->isActiveAndEnabled()) continue;
        // Without a material the white tint leaves the particles' own colours unchanged.
        const glm::vec4 tint = pe->material ? pe->material->color : glm::vec4(1.0f);
        for (const engine::Particle& p : pe->particles())
            out.particles.push_back({p.position, p.size, p.color * tint});
    }
    // Comes after the skinned pass, so entries posed in this frame have an age of zero. A renderer
    // that stays disabled long enough loses its copy and gets a new one from Pose.
    for (auto it = skins_.begin(); it != skins_.end();)
        it = frame_ - it->second.usedFrame > kForgetSkinAfterFrames ? skins_.erase(it) : std::next(it);
}

}  // namespace frontend
