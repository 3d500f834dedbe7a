#pragma once
// GLSL 3.30 sources of the renderer's programs and their compiling.
#include <epoxy/gl.h>

#include <string>

namespace frontend {

// Compiles and links one program; 0 with the compiler's log in `error` on failure.
GLuint BuildProgram(const char* vertex, const char* fragment, std::string& error);

// The mesh program's variants: how a surface is coloured (plain, by the mesh's texture
// coordinates, tiled by world position) times the light it takes (unlit; lit, with or without
// shadows, with or without waves).
enum class MeshTexturing { kPlain, kUv, kTiled };
inline constexpr int kMeshLightings = 5;
inline constexpr int kMeshVariants = 3 * kMeshLightings;
int MeshVariant(MeshTexturing texturing, bool unlit, bool shadowed, bool waves);
// The mesh fragment program's source for a variant, its switches defined.
std::string MeshFragmentSource(int variant);

namespace shaders {
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kUnlitVertex;
extern const char* const kUnlitFragment;
extern const char* const kLayerVertex;
extern const char* const kLayerFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kUiPlainFragment;
}  // namespace shaders

}  // namespace frontend
