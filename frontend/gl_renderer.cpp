/*
 * Draws a gathered FrameScene with OpenGL 3.3 into a given framebuffer. Draw plans the items,
 * streams their instance data once, fills the shadow map, then draws opaque meshes, sky,
 * transparent meshes, lines, particles and the UI in that order. Meshes and textures are uploaded
 * on first use, again when their version changes, and dropped when unused. The frame counter ties
 * it together: it stamps cached objects, the shadow map and each mesh program's uniforms. The
 * stages share one scratch array, so each streams its data before the next clears it. The context
 * must be current throughout, the destructor included.
 */
#include "frontend/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/media/mesh.h"
#include "frontend/gl_shaders.h"
#include "frontend/raster_threads.h"

namespace frontend {

namespace {

// These counts must match what is pushed and the attribute pointers: an instance is 16 + 4 + 3 + 3
// + 9 = 35 floats.
constexpr GLsizei kVertexFloats = 12;    // position, normal, uv, colour
constexpr GLsizei kInstanceFloats = 35;  // model, colour, emission, flags, normal matrix
constexpr GLsizei kUnlitFloats = 9;      // position, uv, colour
constexpr GLsizei kUiFloats = 8;         // position, uv, colour
// Evict runs on every sixtieth frame, so an entry goes 121 to 180 frames after its last use.
constexpr uint64_t kEvictAfterFrames = 120;
// Particles at least this many pixels tall are drawn into a layer of 1/kLayerDivisor the size:
// a dozen of its texels across still make a round soft disc, and puffs of this size are most of
// a dusty frame's fill.
constexpr float kLayerMinPixels = 48.0f;

GLint U(GLuint program, const char* name) {
    // A name the program does not use gives -1, which the glUniform calls ignore. That lets the
    // mesh programs share one list of uniforms although their shaders differ.
    return glGetUniformLocation(program, name);
}

// Grows a stream buffer to hold `bytes` and fills it.
void Stream(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        // At least doubling keeps reallocations rare: from 1000 bytes, a need of 1200 gives 2000
        // and a need of 2500 gives 2500.
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Asking for new storage of the same size lets the driver hand out fresh memory instead of
        // waiting for draws that still read the old. The buffer keeps its name, so vertex arrays
        // that point at it stay valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);  // orphan
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Appends one vertex in the layout of the dynamic stream; its nine floats are what kUnlitFloats
// counts.
void Push(std::vector<float>& out, glm::vec3 p, glm::vec2 uv, glm::vec4 c) {
    out.insert(out.end(), {p.x, p.y, p.z, uv.x, uv.y, c.x, c.y, c.z, c.w});
}

}  // namespace

// Needs a current context, since the version is asked of it: 33 stands for 3.3. When Init fails,
// the destructor releases what was made up to that point.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
    auto r = std::unique_ptr<GlRenderer>(new GlRenderer());
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the context has " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    if (!r->Init(error)) return nullptr;
    // The software rasteriser's workers, one to a core: see raster_threads.h.
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (name && std::strstr(name, "llvmpipe")) {
        const int pinned = SpreadWorkerThreads("llvmpipe-");
        spdlog::debug("software rasteriser: {} worker thread{} pinned one to a core", pinned,
                      pinned == 1 ? "" : "s");
    }
    return r;
}

// Makes the GL objects that depend neither on a scene nor on the frame's size; the particle layer
// waits for PrepareLayer. It stops at the first failure and leaves the reason in `error`.
bool GlRenderer::Init(std::string& error) {
    struct Source {
        GLuint* program;
        const char* vertex;
        const char* fragment;
        const char* name;
    };
    const Source sources[] = {
        {&shadowProgram_, shaders::kShadowVertex, shaders::kShadowFragment, "shadow"},
        {&skyProgram_, shaders::kSkyVertex, shaders::kSkyFragment, "sky"},
        {&unlitProgram_, shaders::kUnlitVertex, shaders::kUnlitFragment, "unlit"},
        {&uiProgram_, shaders::kUiVertex, shaders::kUiFragment, "ui"},
        {&layerProgram_, shaders::kLayerVertex, shaders::kLayerFragment, "layer"},
    };
    for (const Source& s : sources) {
        std::string why;
        *s.program = BuildProgram(s.vertex, s.fragment, why);
        // Zero is no valid program name, so it marks a failed build.
        if (!*s.program) {
            error = std::string("the ") + s.name + " program does not build: " + why;
            return false;
        }
    }
    // The program array is indexed by variant, so its size has to agree with the number of
    // variants.
    static_assert(kMeshProgramCount == kMeshVariants);
    for (int variant = 0; variant < kMeshVariants; ++variant) {
        std::string why;
        const std::string vertex = MeshVertexSource(variant), fragment = MeshFragmentSource(variant);
        const GLuint program = meshPrograms_[variant] = BuildProgram(vertex.c_str(), fragment.c_str(), why);
        if (!program) {
            error = "the mesh program (variant " + std::to_string(variant) + ") does not build: " + why;
            return false;
        }
        // A sampler's unit is kept by its program, so it is set once here. DrawMeshes relies on
        // it: surface textures on unit 0, the shadow map on unit 1.
        glUseProgram(program);
        glUniform1i(U(program, "uTexture"), 0);
        glUniform1i(U(program, "uShadowMap"), 1);
    }
    glUseProgram(uiProgram_);
    glUniform1i(U(uiProgram_, "uTexture"), 0);
    glUseProgram(layerProgram_);
    glUniform1i(U(layerProgram_, "uTexture"), 0);
    if (!InitUiPrograms(error)) return false;

    // The core profile refuses to draw without a vertex array, even for the sky, which reads no
    // vertex buffer.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceBuffer_);

    // Lays out a stream of position, uv and colour. With three position floats the uv starts at
    // byte 12 and the colour at byte 20 of 36; with two, at 8 and 16 of 32. The vertex array
    // remembers the buffer, so Stream can refill it without setting the pointers again.
    auto makeStream = [](GLuint& vao, GLuint& buffer, int positionSize, GLsizei floats) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &buffer);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLsizei stride = floats * static_cast<GLsizei>(sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * static_cast<size_t>(positionSize)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * static_cast<size_t>(positionSize + 2)));
    };
    makeStream(dynamicVao_, dynamicBuffer_, 3, kUnlitFloats);
    makeStream(uiVao_, uiBuffer_, 2, kUiFloats);
    // Unbound so that later element buffer bindings do not land in the UI's vertex array.
    glBindVertexArray(0);

    // Sixteen bits of depth: a step of a few millimetres over the light's range, well inside the
    // lookup's bias, at half the memory written and read of a wider map.
    glGenTextures(1, &shadowMap_);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup answers whether the reference depth is no farther than the
    // stored one, and linear filtering blends these answers, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    // There is no colour attachment; with a draw buffer still selected the framebuffer would count
    // as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is judged, so success and failure both leave the default
    // framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }

    // One white texel stands for any texture that is absent or unusable. The drawing code compares
    // against its name to pick programs that do not sample at all.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

GlRenderer::~GlRenderer() {
    // Cached meshes and textures own their GL names, so they are deleted one by one.
    for (auto& [mesh, gpu] : meshes_) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vertices);
        glDeleteBuffers(1, &gpu.indices);
    }
    for (auto& [key, gpu] : textures_) glDeleteTextures(1, &gpu.texture);
    // GL ignores the name 0 in its delete calls, so the lists below may hold objects an unfinished
    // Init never made.
    const GLuint programs[] = {shadowProgram_, skyProgram_, unlitProgram_, uiProgram_, layerProgram_};
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
    for (GLuint p : meshPrograms_)
        if (p) glDeleteProgram(p);
    if (uiPlainProgram_) glDeleteProgram(uiPlainProgram_);
    if (quadIndices_) glDeleteBuffers(1, &quadIndices_);
    const GLuint vaos[] = {emptyVao_, dynamicVao_, uiVao_};
    glDeleteVertexArrays(3, vaos);
    const GLuint buffers[] = {instanceBuffer_, dynamicBuffer_, uiBuffer_};
    glDeleteBuffers(3, buffers);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (layerFbo_) glDeleteFramebuffers(1, &layerFbo_);
    if (layerDepth_) glDeleteRenderbuffers(1, &layerDepth_);
    ownTarget_.Delete();
    const GLuint textures[] = {shadowMap_, whiteTexture_, layerColor_};
    glDeleteTextures(3, textures);
}

// Gives the mesh's GPU copy, uploading it when it is new or its version has changed. A null answer
// means there is nothing to draw, and callers skip the batch.
GlRenderer::GpuMesh* GlRenderer::MeshFor(const engine::Mesh* mesh) {
    auto [it, added] = meshes_.try_emplace(mesh);
    GpuMesh& gpu = it->second;
    gpu.usedFrame = frame_;
    // A rejected mesh keeps an index count of 0, so it is turned away here without being validated
    // again until its version changes.
    if (!added && gpu.version == mesh->version()) return gpu.indexCount > 0 ? &gpu : nullptr;
    if (added) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vertices);
        glGenBuffers(1, &gpu.indices);
    }
    // Version and count are written before the check below, which is what makes a rejection stick.
    gpu.version = mesh->version();
    gpu.indexCount = 0;
    if (!mesh->Validate().empty() || mesh->triangles().empty()) return nullptr;  // bad meshes are skipped

    const size_t n = mesh->vertexCount();
    std::vector<float> data;
    data.reserve(n * kVertexFloats);
    const auto& normals = mesh->normals();
    const auto& uv = mesh->uv();
    const auto& colors = mesh->colors();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 p = mesh->vertices()[i];
        // Attribute arrays may be shorter than the vertices: missing normals point up, missing uvs
        // are zero and missing colours are white.
        const glm::vec3 nn = i < normals.size() ? normals[i] : glm::vec3(0, 1, 0);
        const glm::vec2 t = i < uv.size() ? uv[i] : glm::vec2(0.0f);
        const glm::vec4 c = i < colors.size() ? colors[i] : glm::vec4(1.0f);
        // Mesh coordinates run v up; textures are stored top row first.
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, t.x, 1.0f - t.y, c.x, c.y, c.z, c.w});
    }
    // Bound first, because the attribute pointers and the element buffer below are recorded in it.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = kVertexFloats * sizeof(float);
    // Three, three, two and four floats: the attributes start at bytes 0, 12, 24 and 32 of a
    // 48-byte vertex.
    const int sizes[] = {3, 3, 2, 4};
    size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += sizeof(float) * static_cast<size_t>(sizes[a]);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->triangles().size() * sizeof(uint32_t)),
                 mesh->triangles().data(), GL_STATIC_DRAW);
    // Attributes 4 to 13 advance once per instance: four model columns, colour, emission, flags
    // and three normal columns. Their pointers are left to BindInstances, as they depend on where
    // a batch begins.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint a = 4; a <= 13; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // A later element buffer binding would otherwise replace this mesh's indices.
    glBindVertexArray(0);
    // Set after the upload, since a count above zero is what marks the mesh as drawable.
    gpu.indexCount = static_cast<GLsizei>(mesh->triangles().size());
    // Found once per version, as it walks the triangles; DrawMeshes uses it to choose the shading.
    gpu.flatFaces = HasFlatFaces(*mesh);
    return &gpu;
}

// Gives the GL texture for a key, uploading when it is new or changed. A null or unknown key,
// missing or too few pixels, an empty size or an odd channel count all give the white texture, so
// the answer can be bound without a check.
GLuint GlRenderer::TextureFor(const FrameScene& scene, const void* key) {
    if (!key) return whiteTexture_;
    auto found = scene.textures.find(key);
    if (found == scene.textures.end() || !found->second.pixels || found->second.width <= 0 ||
        found->second.height <= 0)
        return whiteTexture_;
    const TextureData& data = found->second;
    // The first cast makes the product a size_t: 256 x 256 with four channels needs 262144 bytes.
    // More than that is accepted, less is not.
    const size_t need = static_cast<size_t>(data.width) * data.height * static_cast<size_t>(data.channels);
    if (data.pixels->size() < need || (data.channels != 1 && data.channels != 4)) return whiteTexture_;
    auto [it, added] = textures_.try_emplace(key);
    GpuTexture& gpu = it->second;
    gpu.usedFrame = frame_;
    // An unchanged texture is returned without being bound; binding is the caller's part.
    if (!added && gpu.version == data.version) return gpu.texture;
    if (added) glGenTextures(1, &gpu.texture);
    gpu.version = data.version;
    // This binds on the active unit, which is why DrawMeshes goes back to unit 0 before it asks
    // for textures: on unit 1 an upload would push out the shadow map.
    glBindTexture(GL_TEXTURE_2D, gpu.texture);
    // One-channel rows may have any length. At the default alignment of 4, a row 5 bytes wide
    // would be read as if it took 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (data.channels == 1) {
        // Coverage: white whose alpha is the one channel.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, data.width, data.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     data.pixels->data());
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, data.width, data.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     data.pixels->data());
    }
    // The minifying filters below read mip levels, so these are rebuilt with each upload.
    glGenerateMipmap(GL_TEXTURE_2D);
    // Tiling surfaces fill most of the screen: one mip level a pixel keeps them cheap on software
    // renderers; sprites and glyphs blend two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    data.tileSize > 0.0f ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps the opposite edge of a sprite or glyph from bleeding in when it is filtered.
    const GLint wrap = data.tileSize > 0.0f ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return gpu.texture;
}

void GlRenderer::Evict() {
    // Meshes and textures not drawn for a while are let go (fragments, freed assets).
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // The keys are not dereferenced here, so an entry whose asset is already freed can still
        // be dropped.
        if (frame_ - it->second.usedFrame > kEvictAfterFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vertices);
            glDeleteBuffers(1, &it->second.indices);
            // Erasing gives the next entry, so the iterator is advanced in just one of the two
            // branches.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.usedFrame > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Writes the plan's items in their order, so a batch's `first` is also its place in the buffer.
// One upload serves the shadow pass and both mesh passes, and it has to come before them.
void GlRenderer::UploadInstances(const DrawPlan& plan) {
    scratch_.clear();
    scratch_.reserve(plan.items.size() * kInstanceFloats);
    for (const DrawItem& item : plan.items) {
        const float* m = glm::value_ptr(item.model);
        scratch_.insert(scratch_.end(), m, m + 16);
        // Colour fills floats 16 to 19, emission 20 to 22, and 23 to 25 hold the shadow flag, the
        // unlit flag and the wave height. BindInstances reads them at bytes 64, 80 and 92.
        scratch_.insert(
            scratch_.end(),
            {item.color.x, item.color.y, item.color.z, item.color.w, item.emission.x, item.emission.y,
             item.emission.z, item.receiveShadows ? 1.0f : 0.0f, item.unlit ? 1.0f : 0.0f, item.waves});
        // The normals' matrix once per instance rather than once per vertex: software renderers
        // shade vertices on one thread.
        const glm::mat3 linear(item.model);
        const float det = glm::determinant(linear);
        // The inverse transpose keeps normals upright on their surface under uneven scale:
        // stretching x by 2 halves the normal's x. Where the determinant is nearly zero the
        // inverse would blow up, so the plain matrix is used; for a tiny uniform scale such as
        // 0.00005 that gives the same direction.
        const glm::mat3 normal = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
        const float* n = glm::value_ptr(normal);
        scratch_.insert(scratch_.end(), n, n + 9);
    }
    if (!scratch_.empty())
        Stream(instanceBuffer_, instanceCapacity_, scratch_.data(), scratch_.size() * sizeof(float));
}

// Points the instance attributes at a batch's first item. OpenGL 3.3 has no draw call that takes a
// starting instance, so the offset goes into the pointers instead.
void GlRenderer::BindInstances(GLuint vao, size_t first) {
    glBindVertexArray(vao);
    // The pointer calls record whichever buffer is bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    // An instance is 35 * 4 = 140 bytes, so a batch that starts at item 10 begins at byte 1400.
    const size_t base = first * stride;
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * 16));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 64));
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 80));
    glVertexAttribPointer(10, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 92));
    // The normal matrix's columns start at bytes 104, 116 and 128, which ends the instance at 140.
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(11 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + 104 + c * 12));
}

// Builds the light's orthographic matrix around the near part of the view and stores in
// shadowTexels_ how much of the map it uses. DrawShadows and DrawMeshes both read that size, so
// this has to run before them in a frame.
glm::mat4 GlRenderer::FitShadow(const FrameView& view) {
    // Shadows are worth their texels in the part of the view near the camera. The map's texel is
    // that of a square 1.2 times that reach across, over the whole map.
    const float reach = std::min(view.farClip, 90.0f);
    // With a far clip of 500 the reach is 90, the radius 54 and the square 108 across, centred
    // 40.5 ahead of the camera.
    const float radius = reach * 0.6f;
    const glm::vec3 centre = view.cameraPosition + view.cameraForward * (reach * 0.45f);
    const glm::vec3 dir = glm::normalize(view.lightDirection);
    // With the light nearly vertical, an upward y axis would run parallel to it and lookAt would
    // have no sideways direction to build on.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The eye stands two radii back against the light, so casters between the light and the view
    // fall within the depth range, which runs to five radii.
    const glm::mat4 lightView = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
    // World size of one texel: for a radius of 54, a map 2048 wide would give about 0.053.
    const float texel = 2.0f * radius / static_cast<float>(shadowSize_);

    // A shadow falls along the light, so only what lies over the seen part of the view, as the
    // light sees it, can darken anything on screen: the map covers the view up to `reach` from
    // the light's side, within that square, and its other texels are left alone.
    const glm::vec2 centreXy(lightView * glm::vec4(centre, 1.0f));
    // The box starts inside out, so the first corner sets both ends.
    glm::vec2 lo = centreXy + radius, hi = centreXy - radius;
    // Takes the eight corners of the clip cube back into the world; they are the corners of the
    // camera's view volume.
    const glm::mat4 toWorld = glm::inverse(view.projection * view.view);
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) {
                const glm::vec4 h = toWorld * glm::vec4(x, y, z, 1.0f);
                // A corner whose w is almost zero has no usable position, so the camera's own
                // place is taken.
                glm::vec3 p = std::abs(h.w) > 1e-12f ? glm::vec3(h) / h.w : view.cameraPosition;
                const float depth = glm::dot(p - view.cameraPosition, view.cameraForward);
                // Corners beyond the reach are drawn in along their line from the camera: a depth
                // of 500 with a reach of 90 scales the offset by 0.18.
                if (depth > reach) p = view.cameraPosition + (p - view.cameraPosition) * (reach / depth);
                const glm::vec2 q(lightView * glm::vec4(p, 1.0f));
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
    // Room for the filter's reach, then on a grid of texels fixed in the world, so the shadows do
    // not shimmer as the camera moves.
    lo = glm::max(lo - texel * 3.0f, centreXy - radius);
    hi = glm::min(hi + texel * 3.0f, centreXy + radius);
    // The world origin as the light sees it. It shifts with the camera just as the box does, so
    // distances from it stay tied to the world.
    const glm::vec2 grid(lightView * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // With a texel of 0.05, a lower edge 1.23 from the origin lies 24.6 texels away and moves down
    // to 24, that is 1.20.
    lo = grid + glm::floor((lo - grid) / texel) * texel;
    const glm::ivec2 texels =
        glm::clamp(glm::ivec2(glm::ceil((hi - lo) / texel)), glm::ivec2(1), glm::ivec2(shadowSize_));
    // The upper edge is worked out again from whole texels, so a texel covers the same length both
    // ways, also where the count was clamped.
    hi = lo + glm::vec2(texels) * texel;
    shadowTexels_ = texels;
    return glm::ortho(lo.x, hi.x, lo.y, hi.y, 0.1f, radius * 5.0f) * lightView;
}

// Fills the shadow map with the depth of the casters as the light sees them. FitShadow has set the
// area in use and UploadInstances the instance data before this runs.
void GlRenderer::DrawShadows(const DrawPlan& plan, const glm::mat4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    // The map is used from its lower left corner; DrawMeshes scales its lookups to match.
    glViewport(0, 0, shadowTexels_.x, shadowTexels_.y);
    // The filter may reach a texel past the part in use.
    glEnable(GL_SCISSOR_TEST);
    // Clearing ignores the viewport but obeys the scissor, so the unused rest of the map costs
    // nothing.
    glScissor(0, 0, std::min(shadowTexels_.x + 2, shadowSize_), std::min(shadowTexels_.y + 2, shadowSize_));
    // The depth clear has no effect while depth writing is off.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Only the faces turned to the light: of a closed mesh they are the nearest to it anyway, and
    // the ground's underside alone would fill the whole map again. The light's matrices keep the
    // handedness the camera's flip turns round, so its front faces run anticlockwise.
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth a little away from the light, more on steep surfaces, so a lit face
    // does not shadow itself.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(U(shadowProgram_, "uLightViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    for (const InstanceBatch& b : plan.shadowCasters) {
        GpuMesh* gpu = MeshFor(b.mesh);
        if (!gpu) continue;
        BindInstances(gpu->vao, b.first);
        glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++stats_.drawCalls;
    }
    // Left on, the offset would shift the depth of the filled triangles that come later.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    // Marks the map as this frame's. When Draw skips this pass the stamp stays behind, and
    // DrawMeshes does not read the old map.
    shadowFrame_ = frame_;
}

void GlRenderer::DrawSky(const FrameView& view) {
    // Drawn after the opaque meshes at the far plane, so only the pixels they left are shaded.
    glEnable(GL_DEPTH_TEST);
    // Equal depth has to pass, because the cleared buffer holds the far plane's own depth.
    glDepthFunc(GL_LEQUAL);
    // The sky writes no depth, so transparent surfaces and particles are tested against the meshes
    // alone.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    const glm::mat4 inverse = glm::inverse(view.projection * view.view);
    glUniformMatrix4fv(U(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(U(skyProgram_, "uZenith"), 1, glm::value_ptr(view.skyZenith));
    glUniform3fv(U(skyProgram_, "uHorizon"), 1, glm::value_ptr(view.skyHorizon));
    glUniform3fv(U(skyProgram_, "uGround"), 1, glm::value_ptr(view.skyGround));
    // Three vertices are drawn with no attributes bound; their positions can come only from the
    // vertex shader.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

// Draws the opaque batches, then the sky, then the transparent batches. It needs this frame's
// instance buffer and the shadow area from FitShadow, and it leaves depth writing on and blending
// set for the lines that follow.
void GlRenderer::DrawMeshes(const FrameScene& scene, const DrawPlan& plan,
                            const glm::mat4& lightViewProjection) {
    const FrameView& v = scene.view;
    const glm::mat4 viewProjection = v.projection * v.view;
    // Hemisphere light: the sky's tint from above, a darker bounce from the ground below.
    const glm::vec3 skyLight = glm::mix(v.ambient, v.skyZenith, 0.2f) * 1.1f;
    // With the default view the red of the ground light is (0.36 * 0.7 + 0.42 * 0.3) * 0.6 =
    // 0.227, and that of the sky light (0.36 * 0.8 + 0.22 * 0.2) * 1.1 = 0.365.
    const glm::vec3 groundLight = glm::mix(v.ambient, v.skyGround, 0.3f) * 0.6f;
    // Squaring is a cheap approximation of decoding display colours, so light adds up in linear
    // values: 0.5 becomes 0.25.
    const auto linear = [](glm::vec3 c) { return c * c; };
    const glm::vec3 lightDirection = glm::normalize(v.lightDirection);
    // Sent as a factor so the shader need not divide: 40 to 220 gives 1/180. The floor keeps equal
    // or swapped distances from dividing by zero or turning negative.
    const float fogScale = 1.0f / std::max(v.fogEnd - v.fogStart, 0.001f);
    // The light's clip space squeezed onto the part of the map in use, from its corner.
    const glm::vec2 extent = glm::vec2(shadowTexels_) / static_cast<float>(shadowSize_);
    // Scales by the extent and then shifts so that -1 stays in place: with half the map in use, -1
    // stays -1 and 1 becomes 0.
    const glm::mat4 toShadowMap = glm::translate(glm::mat4(1.0f), glm::vec3(extent - 1.0f, 0.0f)) *
                                  glm::scale(glm::mat4(1.0f), glm::vec3(extent, 1.0f)) * lightViewProjection;
    // A program's frame uniforms are set the first time it draws in a frame.
    auto use = [&](GLuint program, int variant) {
        glUseProgram(program);
        // Uniforms stay with their program, so a second use in the same frame needs no more than
        // the switch above.
        if (meshProgramFrame_[variant] == frame_) return;
        meshProgramFrame_[variant] = frame_;
        glUniformMatrix4fv(U(program, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniformMatrix4fv(U(program, "uLightViewProjection"), 1, GL_FALSE, glm::value_ptr(toShadowMap));
        glUniform2fv(U(program, "uShadowExtent"), 1, glm::value_ptr(extent));
        glUniform3fv(U(program, "uLightDirection"), 1, glm::value_ptr(lightDirection));
        glUniform3fv(U(program, "uLightColor"), 1, glm::value_ptr(linear(v.lightColor)));
        glUniform3fv(U(program, "uSkyLight"), 1, glm::value_ptr(linear(skyLight)));
        glUniform3fv(U(program, "uGroundLight"), 1, glm::value_ptr(linear(groundLight)));
        glUniform3fv(U(program, "uCameraPosition"), 1, glm::value_ptr(v.cameraPosition));
        glUniform3fv(U(program, "uFogColor"), 1, glm::value_ptr(linear(v.skyHorizon)));
        glUniform2f(U(program, "uFog"), v.fogStart, fogScale);
        glUniform1f(U(program, "uTime"), v.time);
        glUniform1f(U(program, "uShadowStrength"), v.shadowStrength);
    };
    // Shadows are looked up only where the map was drawn this frame and darkens anything.
    const bool shadowed = v.shadows && v.shadowStrength > 0.0f && shadowFrame_ == frame_;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    // Back to unit 0, where TextureFor uploads and the surface textures are bound.
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Front faces run clockwise with the camera's matrices.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The program now bound, so neighbouring batches with one variant skip the switch; 0 matches
    // none of them.
    GLuint current = 0;
    auto drawBatches = [&](const std::vector<InstanceBatch>& batches, bool twoSided) {
        for (const InstanceBatch& b : batches) {
            GpuMesh* gpu = MeshFor(b.mesh);
            if (!gpu) continue;
            const GLuint texture = TextureFor(scene, b.texture);
            const auto data = b.texture ? scene.textures.find(b.texture) : scene.textures.end();
            const float tile = data != scene.textures.end() ? data->second.tileSize : 0.0f;
            // Comparing the texture that came back, rather than the key, also sends a failed
            // lookup down the plain path.
            const MeshTexturing texturing = texture == whiteTexture_ ? MeshTexturing::kPlain
                                            : tile > 0.0f            ? MeshTexturing::kTiled
                                                                     : MeshTexturing::kUv;
            // The variant is fixed per batch, which works because PlanDraws merges only items that
            // ask for the same shading. The reach goes in beside the fog's start, so a batch
            // wholly in front of the fog can be told apart.
            const int variant =
                MeshVariant(ChooseMeshShading(texturing, b.unlit, b.waves, gpu->flatFaces, twoSided,
                                              shadowed && b.receiveShadows, b.reach, v.fogStart));
            const GLuint program = meshPrograms_[variant];
            if (program != current) use(current = program, variant);
            if (texturing != MeshTexturing::kPlain) glBindTexture(GL_TEXTURE_2D, texture);
            // Set for each batch, not once a frame, since batches of one program may tile
            // differently: a tile of 4 metres gives 0.25.
            if (texturing == MeshTexturing::kTiled) glUniform1f(U(program, "uTexScale"), 1.0f / tile);
            BindInstances(gpu->vao, b.first);
            glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++stats_.drawCalls;
            // Shadow casters add to the draw calls but not to this count.
            stats_.instances += b.count;
        }
    };
    drawBatches(plan.opaque, false);
    EndStage(stageTimes_.opaque);
    DrawSky(v);
    EndStage(stageTimes_.sky);
    // DrawSky has bound its own program, so the next batch must bind again even if its variant is
    // the last one used.
    current = 0;
    // Transparent surfaces: both sides, blended, not hiding what is drawn after them.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 drawn over an opaque 1 gives 0.5 +
    // 0.5 = 1 and the target stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(plan.transparent, true);
    glDepthMask(GL_TRUE);
    EndStage(stageTimes_.transparent);
}

// Gathers four runs of quads in one array: lines, small particles, large particles and the layer's
// tiles, with lineVertices, fineEnd, total and compositeEnd marking where they end. They are
// uploaded together but drawn in another order: lines, large particles into the layer, the layer
// over the frame, then the small ones.
void GlRenderer::DrawLinesAndParticles(const FrameScene& scene, glm::ivec2 size, GLuint framebuffer) {
    const FrameView& v = scene.view;
    scratch_.clear();
    // Lines: ribbons that turn their face to the camera.
    for (const LineItem& line : scene.lines) {
        const size_t n = line.points.size();
        // One point makes no ribbon, and the divisions by n - 1 below need at least two.
        if (n < 2) continue;
        std::vector<glm::vec3> left(n), right(n);
        for (size_t i = 0; i < n; ++i) {
            // The direction at a point runs from its previous neighbour to its next; at the ends
            // the point itself stands in for the missing one.
            const glm::vec3 a = line.points[i == 0 ? 0 : i - 1];
            const glm::vec3 b = line.points[i + 1 < n ? i + 1 : n - 1];
            glm::vec3 tangent = b - a;
            // Points that coincide have no direction, so the x axis is taken.
            if (glm::dot(tangent, tangent) < 1e-12f) tangent = glm::vec3(1, 0, 0);
            // At right angles to both the line and the way to the camera, so the ribbon shows its
            // full width. Seen end on the product vanishes, and the y axis is used.
            glm::vec3 side = glm::cross(tangent, v.cameraPosition - line.points[i]);
            const float len = glm::length(side);
            side = len > 1e-6f ? side / len : glm::vec3(0, 1, 0);
            const float t = static_cast<float>(i) / static_cast<float>(n - 1);
            // Half the width, as it is laid off to both sides: halfway from 0.2 to 0.1 the ribbon
            // is 0.15 wide, 0.075 to a side.
            const float w = glm::mix(line.startWidth, line.endWidth, t) * 0.5f;
            left[i] = line.points[i] - side * w;
            right[i] = line.points[i] + side * w;
        }
        // Neighbouring segments share the edge points worked out above, so a bend shows no gap.
        for (size_t i = 0; i + 1 < n; ++i) {
            const float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
            const float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
            const glm::vec4 c0 = glm::mix(line.startColor, line.endColor, t0);
            const glm::vec4 c1 = glm::mix(line.startColor, line.endColor, t1);
            Push(scratch_, left[i], {0, 0}, c0);
            Push(scratch_, right[i], {0, 1}, c0);
            Push(scratch_, right[i + 1], {1, 1}, c1);
            Push(scratch_, left[i + 1], {1, 0}, c1);
        }
    }
    const size_t lineVertices = scratch_.size() / kUnlitFloats;

    // Particles: camera-facing quads, far ones first. Those tall on screen (smoke clouds) go to
    // the quarter-size layer: their soft discs lose nothing there, and blending them at full
    // size is most of a busy frame's cost.
    const glm::mat4 viewProjection = v.projection * v.view;
    // The rows of the view matrix's rotation are the camera's axes in the world; glm indexes by
    // column first, hence the order.
    const glm::vec3 camRight(v.view[0][0], v.view[1][0], v.view[2][0]);
    const glm::vec3 camUp(v.view[0][1], v.view[1][1], v.view[2][1]);
    // The fourth row alone gives a point's clip-space w, which saves a full transform for each
    // particle.
    const glm::vec4 depthRow(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3],
                             viewProjection[3][3]);
    // Pixels of screen height per metre of size at a clip-space w of 1.
    const float pixelsPerMetre = v.projection[1][1] * 0.5f * static_cast<float>(size.y);
    order_.clear();
    for (const Billboard& b : scene.particles) {
        const glm::vec3 d = b.position - v.cameraPosition;
        order_.emplace_back(glm::dot(d, d), &b);
    }
    // Blending depends on order, so the farthest come first. Both runs below are filled from this
    // one sorted list and keep its order.
    std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    layerScratch_.clear();
    auto quad = [&](std::vector<float>& out, const Billboard& b) {
        const glm::vec3 r = camRight * (b.size * 0.5f);
        const glm::vec3 u = camUp * (b.size * 0.5f);
        const glm::vec3 p = b.position;
        Push(out, p - r - u, {0, 0}, b.color);
        Push(out, p + r - u, {1, 0}, b.color);
        Push(out, p + r + u, {1, 1}, b.color);
        Push(out, p - r + u, {0, 1}, b.color);
    };
    // The marks are cleared each frame; without large particles no tile is set.
    layerTiles_.assign(static_cast<size_t>(kLayerTilesX) * kLayerTilesY, 0);
    for (const auto& [distance, b] : order_) {
        const float w = glm::dot(depthRow, glm::vec4(b->position, 1.0f));
        // Multiplying by w instead of dividing asks the same question. With 623.5 pixels per
        // metre, a particle 1 metre across counts as large up to a w of about 13. Those with their
        // centre behind the eye are never large, and without a working layer none are.
        const bool large = layerReady_ && w > 0.0f && b->size * pixelsPerMetre >= kLayerMinPixels * w;
        quad(large ? layerScratch_ : scratch_, *b);
        if (large) MarkLayerTiles(viewProjection, camRight * (b->size * 0.5f), camUp * (b->size * 0.5f), *b);
    }
    const size_t fineEnd = scratch_.size() / kUnlitFloats;
    // The large ones follow the small in the same array, so one buffer and one set of indices
    // serve both.
    scratch_.insert(scratch_.end(), layerScratch_.begin(), layerScratch_.end());
    const size_t total = scratch_.size() / kUnlitFloats;
    // Leaves before any GL state is touched.
    if (total == 0) return;
    // The layer is laid over the frame only in the tiles its particles reach, a row's run of
    // them at a time: the full-screen pass costs as much as the particles themselves.
    if (total > fineEnd) {
        // The size of a tile in clip space, which is 2 units across whatever the frame's size.
        const glm::vec2 tile(2.0f / kLayerTilesX, 2.0f / kLayerTilesY);
        for (int y = 0; y < kLayerTilesY; ++y)
            for (int x = 0; x < kLayerTilesX;) {
                if (!layerTiles_[static_cast<size_t>(y) * kLayerTilesX + x]) {
                    ++x;
                    continue;
                }
                // The loop header does not advance x; it moves over an empty tile above or over a
                // whole run of marked ones here.
                const int start = x;
                while (x < kLayerTilesX && layerTiles_[static_cast<size_t>(y) * kLayerTilesX + x]) ++x;
                // If there were sixteen tiles across, each would be 0.125 wide, and a run of tiles
                // 3 to 5 would span from -0.625 to -0.25.
                const glm::vec2 lo = glm::vec2(start, y) * tile - 1.0f,
                                hi = glm::vec2(x, y + 1) * tile - 1.0f;
                // The corners are in clip space already and the layer program is given no matrix,
                // so uv and colour are mere filling to keep the vertex layout.
                const glm::vec4 none(0.0f);
                Push(scratch_, {lo.x, lo.y, 0.0f}, {0, 0}, none);
                Push(scratch_, {hi.x, lo.y, 0.0f}, {0, 0}, none);
                Push(scratch_, {hi.x, hi.y, 0.0f}, {0, 0}, none);
                Push(scratch_, {lo.x, hi.y, 0.0f}, {0, 0}, none);
            }
    }
    const size_t compositeEnd = scratch_.size() / kUnlitFloats;
    Stream(dynamicBuffer_, dynamicCapacity_, scratch_.data(), scratch_.size() * sizeof(float));

    glUseProgram(unlitProgram_);
    glUniformMatrix4fv(U(unlitProgram_, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(U(unlitProgram_, "uCameraPosition"), 1, glm::value_ptr(v.cameraPosition));
    // The horizon colour goes in as it is, with the fog's start and end; the mesh programs get it
    // squared, with a start and a scale.
    glUniform3fv(U(unlitProgram_, "uFogColor"), 1, glm::value_ptr(v.skyHorizon));
    glUniform2f(U(unlitProgram_, "uFog"), v.fogStart, v.fogEnd);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Bound before the indices, whose binding is recorded in it.
    glBindVertexArray(dynamicVao_);
    // Sized for the last run's end, so it covers the earlier runs too.
    BindQuadIndices(compositeEnd / 4);
    // Every ribbon segment, particle and layer tile is a quad of four vertices, drawn as two
    // triangles through the shared indices: a third fewer vertices to shade than lists.
    auto drawQuads = [this](size_t firstVertex, size_t endVertex) {
        // Vertices 8 to 20 are three quads: 18 indices from index 12, at byte 48. This works
        // because each run begins and ends on a multiple of four vertices.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((endVertex - firstVertex) / 4 * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(firstVertex / 4 * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
    };
    // Lines still write depth, and they come before the depth is copied to the layer, so they hide
    // large particles behind them as well.
    if (lineVertices > 0) {
        glUniform1i(U(unlitProgram_, "uMode"), 0);
        drawQuads(0, lineVertices);
    }
    // Particles are tested against depth but do not write it, or their clear edges would cut into
    // the ones drawn after them.
    glDepthMask(GL_FALSE);
    glUniform1i(U(unlitProgram_, "uMode"), 1);
    if (total > fineEnd) {
        // The large ones, behind the small: over the frame's depth at a quarter of its size, into
        // premultiplied colour that is laid over the frame in one pass.
        const glm::ivec2 layer = LayerSize(size);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
        // Depth can only be copied with GL_NEAREST; a blending filter would be an error.
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, layer.x, layer.y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
        glViewport(0, 0, layer.x, layer.y);
        // Cleared to nothing at all, so texels no particle touches leave the frame unchanged. The
        // depth just copied is kept.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        drawQuads(fineEnd, total);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, size.x, size.y);
        // The particles met the depth test inside the layer, so laying it over the frame needs
        // none.
        glDisable(GL_DEPTH_TEST);
        // Blending into the empty layer has already multiplied colour by alpha. A colour of 0.8 at
        // alpha 0.5 is stored as 0.4; over a frame of 0.2 it gives 0.4 + 0.5 * 0.2 = 0.5, the same
        // as blending it directly.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(layerProgram_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, layerColor_);
        // Large particles may all lie off screen, and then no tile was marked.
        if (compositeEnd > total) drawQuads(total, compositeEnd);
        // Puts back the state the small particles need. The unlit program still holds its mode of
        // 1 from above.
        glEnable(GL_DEPTH_TEST);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(unlitProgram_);
    }
    if (fineEnd > lineVertices) {
        drawQuads(lineVertices, fineEnd);
    }
    glDepthMask(GL_TRUE);
}

// Binds the index buffer shared by the quad draws and makes it long enough for `quads`. The
// dynamic vertex array must be bound when this is called.
void GlRenderer::BindQuadIndices(size_t quads) {
    if (!quadIndices_) glGenBuffers(1, &quadIndices_);
    // Bound with the stream's vertex array, which keeps it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    // The contents do not depend on the frame, so a long enough buffer is used again as it is.
    if (quads <= quadIndexCapacity_) return;
    quadIndexCapacity_ = std::max(quads, quadIndexCapacity_ * 2);
    std::vector<uint32_t> indices;
    indices.reserve(quadIndexCapacity_ * 6);
    // The first quad gives 0, 1, 2, 0, 2, 3 and the second 4, 5, 6, 4, 6, 7, which expects corners
    // pushed in order round the quad.
    for (uint32_t q = 0; q < quadIndexCapacity_; ++q)
        indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
}

// Marks the layer tiles that one particle's quad may touch, from the box around its four projected
// corners. `right` and `up` are half the quad's size, as in the quad that is drawn.
void GlRenderer::MarkLayerTiles(const glm::mat4& viewProjection, glm::vec3 right, glm::vec3 up,
                                const Billboard& b) {
    // Starts inside out, so the first corner sets both ends.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const glm::vec3 corner : {b.position - right - up, b.position + right - up, b.position + right + up,
                                   b.position - right + up}) {
        const glm::vec4 clip = viewProjection * glm::vec4(corner, 1.0f);
        if (clip.w <= 1e-4f) {
            // A corner behind the eye: the quad may reach anywhere on screen.
            std::fill(layerTiles_.begin(), layerTiles_.end(), uint8_t(1));
            return;
        }
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    // The layer's filtering reaches a texel past the quad: half a tile of slack covers it.
    const glm::vec2 tiles(kLayerTilesX, kLayerTilesY);
    // If there were sixteen tiles across, a quad from 0 to 0.25 in clip space would give 8 - 0.5
    // and 10 + 0.5, rounded down to tiles 7 and 10.
    const glm::ivec2 first = glm::clamp(glm::ivec2(glm::floor((lo * 0.5f + 0.5f) * tiles - 0.5f)),
                                        glm::ivec2(0), glm::ivec2(tiles) - 1);
    const glm::ivec2 last = glm::clamp(glm::ivec2(glm::floor((hi * 0.5f + 0.5f) * tiles + 0.5f)),
                                       glm::ivec2(0), glm::ivec2(tiles) - 1);
    // Has to be asked separately, because the clamping above would move a quad beyond the edge
    // onto the border tiles.
    if (hi.x < -1.0f || hi.y < -1.0f || lo.x > 1.0f || lo.y > 1.0f) return;  // off screen
    for (int y = first.y; y <= last.y; ++y)
        std::fill_n(layerTiles_.begin() + y * kLayerTilesX + first.x, last.x - first.x + 1, uint8_t(1));
}

glm::ivec2 GlRenderer::LayerSize(glm::ivec2 size) {
    // Whole-number division, held to at least one texel each way so that a tiny window still gets
    // a valid texture.
    return glm::max(size / kLayerDivisor, glm::ivec2(1));
}

// Sets up the small particle layer for this size and target and decides how its depth is obtained.
// The outcome is kept until either changes, a failure included, so the trial copy is not repeated
// each frame.
void GlRenderer::PrepareLayer(glm::ivec2 size, GLuint framebuffer) {
    if (layerChecked_ && size == layerFor_ && framebuffer == layerFramebuffer_) return;
    layerChecked_ = true;
    layerFor_ = size;
    layerFramebuffer_ = framebuffer;
    const glm::ivec2 layer = LayerSize(size);
    // The names are made once; a new size only gives them new storage.
    if (!layerFbo_) {
        glGenFramebuffers(1, &layerFbo_);
        glGenTextures(1, &layerColor_);
        glGenRenderbuffers(1, &layerDepth_);
    }
    glBindTexture(GL_TEXTURE_2D, layerColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layer.x, layer.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A new size or target starts over with the direct copy, whatever was decided before.
    useOwnTarget_ = false;
    layerReady_ = LayerTakesDepthFrom(framebuffer, size);
    if (!layerReady_) {
        // A window's depth often cannot be copied: the frame is drawn into a target of ours and
        // copied to the window at the end, one full-screen copy against the particles' savings.
        useOwnTarget_ = layerReady_ =
            ownTarget_.Resize(size) && LayerTakesDepthFrom(ownTarget_.framebuffer(), size);
    }
    // The trials have bound other framebuffers on the way.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (layerReady_)
        spdlog::debug("large particles blend in a {}x{} layer{}", layer.x, layer.y,
                      useOwnTarget_ ? ", the frame drawn in a target of its own" : "");
    else
        spdlog::info("large particles blend at full size: no depth can be copied to a layer");
}

// Gives the layer a depth buffer in the source's format, attaches it with the colour texture and
// tries one copy. It changes the framebuffer bindings, which PrepareLayer puts right afterwards.
bool GlRenderer::LayerTakesDepthFrom(GLuint source, glm::ivec2 size) {
    const glm::ivec2 layer = LayerSize(size);
    // The depth copy needs the source's depth format: its bits and whether stencil rides along.
    GLint depthBits = 24, stencilBits = 0, kind = GL_NONE;
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    // The window's own framebuffer, number 0, names its parts differently from a framebuffer
    // object. In the latter, the depth attachment is also asked for stencil bits, which shows
    // whether both are packed in one image.
    const GLenum depthAttachment = source == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    const GLenum stencilAttachment = source == 0 ? GL_STENCIL : GL_DEPTH_ATTACHMENT;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depthAttachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
    if (kind == GL_NONE) return false;  // no depth to copy
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depthAttachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, stencilAttachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    // A depth copy between unlike formats is an error, so the layer follows the source: 16 bits,
    // 32 bits or a packed stencil change the choice, and anything else is taken as 24.
    GLenum format = GL_DEPTH_COMPONENT24;
    if (stencilBits > 0)
        format = depthBits == 32 ? GL_DEPTH32F_STENCIL8 : GL_DEPTH24_STENCIL8;
    else if (depthBits == 16)
        format = GL_DEPTH_COMPONENT16;
    else if (depthBits == 32)
        format = GL_DEPTH_COMPONENT32F;
    glBindRenderbuffer(GL_RENDERBUFFER, layerDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, format, layer.x, layer.y);
    glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, layerDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // A trial copy: the error, if any, says this source will not do.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Older errors were drained above, so what glGetError reports below comes from this copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, layer.x, layer.y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    return glGetError() == GL_NO_ERROR;
}

// Builds the UI program that draws colour alone. It shares the vertex shader with the textured
// one, so both read the same vertex stream.
bool GlRenderer::InitUiPrograms(std::string& error) {
    std::string why;
    uiPlainProgram_ = BuildProgram(shaders::kUiVertex, shaders::kUiPlainFragment, why);
    if (!uiPlainProgram_) error = "the plain ui program does not build: " + why;
    return uiPlainProgram_ != 0;
}

// Draws the canvas in list order over whatever is in the bound framebuffer; `size` must be in the
// window pixels the positions were given in.
void GlRenderer::DrawUi(const FrameScene& scene, glm::ivec2 size) {
    const UiDrawList& ui = scene.ui;
    if (ui.empty()) return;
    scratch_.clear();
    scratch_.reserve(ui.vertices().size() * kUiFloats);
    for (const UiVertex& u : ui.vertices())
        scratch_.insert(scratch_.end(), {u.position.x, u.position.y, u.uv.x, u.uv.y, u.color.x, u.color.y,
                                         u.color.z, u.color.w});
    Stream(uiBuffer_, uiCapacity_, scratch_.data(), scratch_.size() * sizeof(float));
    // Without a depth test, order alone decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (GLuint program : {uiProgram_, uiPlainProgram_}) {
        glUseProgram(program);
        glUniform2f(U(program, "uScreen"), static_cast<float>(size.x), static_cast<float>(size.y));
    }
    // The loop above ends with the plain program bound, so tracking starts there; the order of its
    // list matters.
    GLuint current = uiPlainProgram_;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    for (const UiDraw& d : ui.draws()) {
        const GLuint texture = TextureFor(scene, d.texture);
        // A missing texture reads as white: the colour alone, without a fetch.
        const GLuint program = texture == whiteTexture_ ? uiPlainProgram_ : uiProgram_;
        if (program != current) glUseProgram(current = program);
        if (program == uiProgram_) glBindTexture(GL_TEXTURE_2D, texture);
        // The vertices were uploaded in list order, so a draw's range fits without an offset.
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
        ++stats_.drawCalls;
    }
}

// Stores the milliseconds since the last stage ended and starts the next. Stages must therefore
// end in the order they run, and work between two calls counts towards the later one.
void GlRenderer::EndStage(double& slot) {
    if (!stageTiming_) return;
    // GL runs behind the calls; waiting for it makes the time cover the drawing and not just its
    // submission.
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    slot = std::chrono::duration<double, std::milli>(now - stageStart_).count();
    stageStart_ = now;
}

void GlRenderer::Draw(const FrameScene& scene, glm::ivec2 size, GLuint framebuffer) {
    // Raised before anything else, since the stamps for cached objects, uniforms and the shadow
    // map are compared with it.
    ++frame_;
    stats_ = {};
    stageTimes_ = {};
    if (stageTiming_) {
        glFinish();
        stageStart_ = std::chrono::steady_clock::now();
    }
    // Comes before the planning because its matrix decides which casters are kept.
    const glm::mat4 lightViewProjection = FitShadow(scene.view);
    const glm::mat4 viewProjection = scene.view.projection * scene.view.view;
    PlanCulling culling;
    // The pointers refer to locals that outlive the planning. Without a camera both stay null and
    // nothing is culled.
    if (scene.hasCamera) culling = {&viewProjection, &lightViewProjection};
    const DrawPlan plan = PlanDraws(scene.meshes, scene.view.cameraPosition, culling);
    UploadInstances(plan);
    EndStage(stageTimes_.plan);
    if (scene.hasCamera && scene.view.shadows && !plan.shadowCasters.empty())
        DrawShadows(plan, lightViewProjection);
    EndStage(stageTimes_.shadows);

    // Settled before the target is chosen, as it decides whether the frame goes into the
    // renderer's own target.
    if (scene.hasCamera) PrepareLayer(size, framebuffer);
    const GLuint target = scene.hasCamera && useOwnTarget_ ? ownTarget_.framebuffer() : framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    // A pass that left depth writing off would otherwise keep the clear from reaching the depth
    // buffer.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene.hasCamera) {
        DrawMeshes(scene, plan, lightViewProjection);
        DrawLinesAndParticles(scene, size, target);
        EndStage(stageTimes_.particles);
    }
    // Drawn with or without a camera, and before the copy below, so that it reaches the caller's
    // framebuffer too.
    DrawUi(scene, size);
    if (target != framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // Source and destination have the same size, so the colour is copied pixel for pixel;
        // depth stays behind.
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    EndStage(stageTimes_.ui);
    glBindVertexArray(0);
    // Runs after the drawing, when whatever this frame used already carries its stamp.
    if (frame_ % 60 == 0) Evict();
}

// Reads the colour back as tightly packed RGBA, bottom row first as GL stores it, and waits until
// drawing is done. A 1280 x 720 frame takes 3686400 bytes.
std::vector<uint8_t> GlRenderer::ReadPixels(glm::ivec2 size, GLuint framebuffer) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace frontend
