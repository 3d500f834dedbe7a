#pragma once
// GLSL 3.30 sources of the renderer's programs and their compiling.
#include <epoxy/gl.h>

#include <string>

namespace frontend {

// Compiles and links one program; 0 with the compiler's log in `error` on failure.
GLuint BuildProgram(const char* vertex, const char* fragment, std::string& error);

// The mesh program's variants: how a surface is coloured (plain, by the mesh's texture
// coordinates, tiled by world position) times the light it takes, with or without shadows and fog.
enum class MeshTexturing { kPlain, kUv, kTiled };
// Lighting worked out per vertex gives the same colour as per pixel where every face of a mesh is
// flat (its three normals alike) and only front faces are seen; curved or two-sided surfaces
// take it per pixel, and waves move the normal in every pixel.
enum class MeshLighting { kUnlit, kPerVertex, kPerPixel, kWaves };
struct MeshShading {
    MeshTexturing texturing = MeshTexturing::kPlain;
    MeshLighting lighting = MeshLighting::kPerPixel;
    bool shadowed = false;  // ignored when unlit
    bool fogged = false;
};
inline constexpr int kMeshLightings = 7;  // unlit, then each lit kind without and with shadows
inline constexpr int kMeshVariants = 3 * kMeshLightings * 2;
int MeshVariant(const MeshShading& shading);
// The shading a batch is drawn with. `flatMesh`: every triangle's normals alike; `twoSided`: both
// sides show (transparent surfaces, drawn without culling); `reach`: how far from the camera its
// farthest item reaches, against the distance where fog starts.
MeshShading ChooseMeshShading(MeshTexturing texturing, bool unlit, bool waves, bool flatMesh, bool twoSided,
                              bool shadowed, float reach, float fogStart);
// The mesh vertex and fragment programs' sources for a variant, its switches defined.
std::string MeshVertexSource(int variant);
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
