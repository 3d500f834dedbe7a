/*
 * Flattens UI quads and triangles into one vertex list; AddTriangle opens a new draw when the
 * texture changes.
 */
#include "frontend/frame_scene.h"

namespace frontend {

void UiDrawList::AddQuad(const void* texture, glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1,
                         glm::vec4 color) {
    const glm::vec2 corners[4] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
    const glm::vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    AddQuad(texture, corners, uvs, color);
}

void UiDrawList::AddQuad(const void* texture, const glm::vec2 (&corners)[4], const glm::vec2 (&uvs)[4],
                         glm::vec4 color) {
    // The quad is split along the diagonal from its first corner to its third.
    const glm::vec2 a[3] = {corners[0], corners[1], corners[2]}, ua[3] = {uvs[0], uvs[1], uvs[2]};
    const glm::vec2 b[3] = {corners[0], corners[2], corners[3]}, ub[3] = {uvs[0], uvs[2], uvs[3]};
    AddTriangle(texture, a, ua, color);
    AddTriangle(texture, b, ub, color);
}

void UiDrawList::AddTriangle(const void* texture, const glm::vec2 (&corners)[3], const glm::vec2 (&uvs)[3],
                             glm::vec4 color) {
    // Invisible triangles leave before they can break a run of one texture.
    if (color.w <= 0.0f) return;
    // The start index is taken before the three vertices go in.
    if (draws_.empty() || draws_.back().texture != texture) draws_.push_back({texture, vertices_.size(), 0});
    for (int i = 0; i < 3; ++i) vertices_.push_back({corners[i], uvs[i], color});
    draws_.back().count += 3;
}

}  // namespace frontend
