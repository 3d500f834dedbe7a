#include "frontend/gl_shaders.h"

#include <vector>

namespace frontend {

namespace {

GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        glGetShaderInfoLog(s, length, nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint BuildProgram(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        glGetProgramInfoLog(p, length, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

int MeshVariant(const MeshShading& shading) {
    int lighting = 0;
    switch (shading.lighting) {
        case MeshLighting::kUnlit:
            lighting = 0;
            break;
        case MeshLighting::kPerVertex:
            lighting = 1;
            break;
        case MeshLighting::kPerPixel:
            lighting = 3;
            break;
        case MeshLighting::kWaves:
            lighting = 5;
            break;
    }
    if (lighting > 0 && shading.shadowed) ++lighting;
    return (static_cast<int>(shading.texturing) * kMeshLightings + lighting) * 2 + (shading.fogged ? 1 : 0);
}

MeshShading ChooseMeshShading(MeshTexturing texturing, bool unlit, bool waves, bool flatMesh, bool twoSided,
                              bool shadowed, float reach, float fogStart) {
    MeshShading s;
    s.texturing = texturing;
    s.lighting = unlit                   ? MeshLighting::kUnlit
                 : waves                 ? MeshLighting::kWaves
                 : flatMesh && !twoSided ? MeshLighting::kPerVertex
                                         : MeshLighting::kPerPixel;
    s.shadowed = shadowed && !unlit;
    // Fog is nothing nearer than where it starts: a batch that does not reach it skips the sums.
    s.fogged = reach > fogStart;
    return s;
}

namespace {

// The #defines of a variant's switches, for both of its programs.
std::string VariantDefines(int variant) {
    static const char* const kTexturing[] = {"", "#define TEXTURE_UV\n", "#define TEXTURE_TILED\n"};
    static const char* const kLighting[] = {
        "#define UNLIT\n",    "#define PER_VERTEX\n", "#define PER_VERTEX\n#define SHADOWED\n", "",
        "#define SHADOWED\n", "#define WAVES\n",      "#define WAVES\n#define SHADOWED\n"};
    const int lit = variant / 2;
    return std::string(kTexturing[lit / kMeshLightings]) + kLighting[lit % kMeshLightings] +
           (variant % 2 ? "#define FOG\n" : "");
}

std::string WithDefines(const char* source, int variant) {
    std::string out = source;
    if (variant < 0 || variant >= kMeshVariants) return out;
    out.insert(out.find('\n') + 1, VariantDefines(variant));
    return out;
}

}  // namespace

std::string MeshVertexSource(int variant) {
    return WithDefines(shaders::kMeshVertex, variant);
}

std::string MeshFragmentSource(int variant) {
    return WithDefines(shaders::kMeshFragment, variant);
}

namespace shaders {

// Instanced meshes. Per instance: model matrix (4-7), colour (8), emission (9), flags (10:
// receives shadows, unlit, wave height), the normals' matrix (11-13). The shading a batch asks
// for is compiled in, one program per variant (see MeshVariant), rather than branched on
// per pixel: a software renderer pays for every branch a shader carries. The upward faces of a
// surface with waves ripple with uTime: only their shading moves, so neighbouring surfaces meet
// without cracks. Colours are authored as seen on screen; light adds up in linear values. A gamma
// of 2 (a square and a square root) stands in for the display curve: close, and cheap on software
// renderers. The light, sky, ground and fog colours come in already squared.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec3 iEmission;
layout(location = 10) in vec3 iFlags;
layout(location = 11) in mat3 iNormal;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
uniform float uTexScale;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out vec3 vEmission;
out vec3 vLightSpace;
flat out float vWaveHeight;
#ifdef PER_VERTEX
out vec3 vAmbient;
out vec3 vDirect;
#endif
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = iNormal * aNormal;
    vUv = aUv;
#ifdef PER_VERTEX
    // A flat face's normal is the same at its corners and in every pixel between them.
    vec3 n = normalize(vNormal);
    vAmbient = mix(uGroundLight, uSkyLight, n.y * 0.5 + 0.5);
    vDirect = uLightColor * max(dot(n, -uLightDirection), 0.0);
#ifdef TEXTURE_TILED
    // Painted by world position along the face's main axis: on a flat face the axis is the
    // face's, and the coordinates run linearly across it.
    vec3 a = abs(n);
    vec3 p = vWorld * uTexScale;
    vUv = a.y >= a.x && a.y >= a.z ? p.xz : (a.x >= a.z ? p.zy : p.xy);
#endif
#endif
    vColor = aColor * iColor;
    vEmission = iEmission * iEmission;
    // The light's projection is orthographic: no divide.
    vLightSpace = (uLightViewProjection * world).xyz * 0.5 + 0.5;
    vWaveHeight = iFlags.z;
    gl_Position = uViewProjection * world;
}
)";

const char* const kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec3 vEmission;
in vec3 vLightSpace;
flat in float vWaveHeight;
#ifdef PER_VERTEX
in vec3 vAmbient;
in vec3 vDirect;
#endif
uniform sampler2DShadow uShadowMap;
uniform sampler2D uTexture;
uniform float uTexScale;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFog;  // where fog starts, and one over the distance it takes to close in
uniform float uShadowStrength;
uniform vec2 uShadowExtent;  // the corner of the map in use this frame
uniform float uTime;
out vec4 fragColor;

#ifdef WAVES
// The slope of a slow swell and of finer ripples that travel across it, times the wave height.
vec2 WaveSlope(vec2 p, float t, float h) {
    vec2 g = vec2(0.21, 0.13) * cos(dot(p, vec2(0.21, 0.13)) + t * 1.1) * 0.5;
    g += vec2(-0.09, 0.24) * cos(dot(p, vec2(-0.09, 0.24)) + t * 0.8) * 0.5;
    g += vec2(1.13, 0.61) * cos(dot(p, vec2(1.13, 0.61)) + t * 2.3) * 0.22;
    g += vec2(-0.67, 1.37) * cos(dot(p, vec2(-0.67, 1.37)) + t * 1.9) * 0.2;
    g += vec2(0.43, -1.58) * cos(dot(p, vec2(0.43, -1.58)) + t * 2.7) * 0.16;
    g += vec2(2.71, -1.93) * cos(dot(p, vec2(2.71, -1.93)) + t * 3.1) * 0.08;
    return g * h;
}
#endif

#ifdef SHADOWED
float Lit() {
    vec3 p = vLightSpace;
    if (p.z > 1.0 || p.x < 0.0 || p.y < 0.0 || p.x > uShadowExtent.x || p.y > uShadowExtent.y) return 1.0;
    // One filtered tap: its four compared texels, a tenth of a metre each, give as soft an edge
    // as four taps on a map twice as fine, at a quarter of the samples (a software renderer pays
    // for each, on every pixel that takes shadows).
    return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}
#endif

#if defined(TEXTURE_TILED) && !defined(PER_VERTEX)
// Tiling textures are painted by world position along the face's main axis, so scaled boxes
// and fragments keep the texture's size in metres.
vec4 Tiled(vec3 n) {
    vec3 a = abs(n);
    vec3 p = vWorld * uTexScale;
    vec2 uv = a.y >= a.x && a.y >= a.z ? p.xz : (a.x >= a.z ? p.zy : p.xy);
    return texture(uTexture, uv);
}
#endif

void main() {
    vec4 base = vColor;
#ifdef PER_VERTEX
#if defined(TEXTURE_UV) || defined(TEXTURE_TILED)
    base *= texture(uTexture, vUv);
#endif
    vec3 color = base.rgb * base.rgb;
    float shade = 1.0;
#ifdef SHADOWED
    shade = mix(1.0, Lit(), uShadowStrength);
#endif
    color *= vAmbient + vDirect * shade;
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#if defined(TEXTURE_UV)
    base *= texture(uTexture, vUv);
#elif defined(TEXTURE_TILED)
    base *= Tiled(n);
#endif
    vec3 color = base.rgb * base.rgb;
#ifndef UNLIT
#ifdef WAVES
    bool open = vWaveHeight > 0.0 && n.y > 0.5;
    if (open) {
        vec2 g = WaveSlope(vWorld.xz, uTime, vWaveHeight) * 5.0;
        n = normalize(vec3(-g.x, 1.0, -g.y));
    }
#endif
    float direct = max(dot(n, -uLightDirection), 0.0);
#ifdef SHADOWED
    direct *= mix(1.0, Lit(), uShadowStrength);
#endif
    color *= mix(uGroundLight, uSkyLight, n.y * 0.5 + 0.5) + uLightColor * direct;
#ifdef WAVES
    if (open) {
        // Glints of the light and a surface that turns to a mirror of the sky at low angles.
        vec3 view = normalize(uCameraPosition - vWorld);
        float glint = pow(max(dot(n, normalize(view - uLightDirection)), 0.0), 60.0);
        float fresnel = pow(1.0 - max(dot(n, view), 0.0), 4.0);
        color = mix(color, uFogColor, fresnel * 0.5) + uLightColor * glint * 0.7;
        base.a = clamp(base.a + fresnel * 0.35 + glint, 0.0, 1.0);
    }
#endif
#endif
#endif
    color += vEmission;
#ifdef FOG
    float fog = clamp((distance(vWorld, uCameraPosition) - uFog.x) * uFog.y, 0.0, 1.0);
    color = mix(color, uFogColor, fog * fog);
#endif
    fragColor = vec4(sqrt(max(color, vec3(0.0))), base.a);
}
)";

const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 iModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * iModel * vec4(aPosition, 1.0); }
)";

const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

// A full-screen triangle at the far plane; each pixel's view ray picks its colour from the
// gradient. The ray from the near to the far plane runs linearly across the screen, so the
// corners work it out and the pixels only normalise it.
const char* const kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 nearPoint = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vRay = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec3 ray = normalize(vRay);
    vec3 color = ray.y >= 0.0 ? mix(uHorizon, uZenith, pow(ray.y, 0.55))
                              : mix(uHorizon, uGround, clamp(-ray.y * 6.0, 0.0, 1.0));
    fragColor = vec4(color, 1.0);
}
)";

// Lines and particles: world positions with colour; mode 1 turns the quad into a soft disc. Fog
// is worked out at the corners: particles are small against its distances, and their pixels
// are most of a busy frame's fill.
const char* const kUnlitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec2 uFog;
out vec2 vUv;
out vec4 vColor;
out float vFog;
void main() {
    vUv = aUv;
    vColor = aColor;
    float fog = clamp((distance(aPosition, uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    vFog = fog * fog;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kUnlitFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform int uMode;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uMode == 1) c.a *= 1.0 - smoothstep(0.55, 1.0, length(vUv * 2.0 - 1.0));
    fragColor = vec4(mix(c.rgb, uFogColor, vFog), c.a);
}
)";

// A quarter-size layer of premultiplied colour laid over the frame, stretched with bilinear
// filtering, in the quads (corners in normalised device coordinates) where it has particles.
const char* const kLayerVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
out vec2 vNdc;
void main() {
    vNdc = aPosition.xy;
    gl_Position = vec4(aPosition.xy, 0.0, 1.0);
}
)";

const char* const kLayerFragment = R"(#version 330 core
in vec2 vNdc;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vNdc * 0.5 + 0.5); }
)";

const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// Untextured canvas quads (tints, panels of one colour, meshes): no texture fetch, which is most
// of a software renderer's cost for a full-screen quad.
const char* const kUiPlainFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace shaders

}  // namespace frontend
