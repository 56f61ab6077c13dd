// Draws the scene graph as it stands: every enabled camera in depth order, each with its
// viewport, clear flags, background colour, field of view, lens shift and culling mask; opaque
// meshes front to back, then see-through meshes and trails back to front, alpha blended (a trail
// with a higher sorting order after the rest, and one drawn on top over every surface). Lit by
// the brightest directional light (or a key light over the camera's shoulder when the scene has
// none), a sky/ground ambient and a little rim light that keeps a skull's outline readable.
// It decides nothing: it only reads components.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/quad_batch.h"
#include "desktop/texture_cache.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace trephine {
class Camera;
class Material;
class Mesh;
class Renderer;
class TrailRenderer;
class Light;
}  // namespace trephine

namespace trephine::desktop {

class SceneRenderer {
  public:
    struct Lighting {
        Color skyAmbient{0.30f, 0.32f, 0.36f, 1};
        Color groundAmbient{0.13f, 0.12f, 0.11f, 1};
        float rim = 0.18f;
        float specular = 0.15f;
    };
    struct Stats {
        int cameras = 0;
        int drawCalls = 0;
        std::int64_t triangles = 0;
        double collectSeconds = 0;  // walking the scene, culling, sorting (no GL calls)
        double submitSeconds = 0;   // issuing the GL calls (driver time included)
    };

    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current GL context. False with *error when the shaders do not build.
    bool Init(std::string* error);
    // Walks the scene and returns what it would draw as a signature (cameras, meshes and their
    // versions, placements, materials, the light); equal signatures draw equal pictures.
    // Render uses what Prepare found when it was called since the last Render.
    std::uint64_t Prepare();
    // Draws into the bound framebuffer, which is the application's screen size.
    void Render();

    Lighting lighting;
    const Stats& stats() const { return stats_; }
    int cachedMeshCount() const { return static_cast<int>(meshes_.size()); }

  private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        std::uint64_t version = 0;
        std::weak_ptr<const void> lifetime;  // expires with the mesh
    };
    struct DrawItem {
        const Renderer* renderer;
        const Mesh* mesh;
        const Material* material;
        int subMesh;
        int order;  // scene order, so equal depths keep a stable drawing order
        float viewDepth;
        Matrix4x4 model;
        const TrailRenderer* trail = nullptr;  // set: a trail, drawn among the see-through meshes
        int sortingOrder = 0;                  // among the see-through items: higher draws later
    };
    struct Vertex {
        float position[3];
        float normal[3];
        std::uint8_t color[4];
        float uv[2];
    };

    void CollectScene();
    void RenderCamera(const Camera& camera);
    // Whether `later` clears every pixel of `earlier`'s view (which is then hidden).
    static bool Covers(const Camera& later, const Camera& earlier);
    void Draw(const DrawItem& item, const Camera& camera);
    struct TrailStrip;
    // The trail's strip as this camera sees it, rebuilt only where its points changed.
    TrailStrip& StripOf(const TrailRenderer& trail, const Camera& camera);
    void DrawTrail(const TrailRenderer& trail, const Camera& camera);
    GpuMesh& Upload(const Mesh& mesh);
    void EvictDestroyed();
    void SetLightUniforms(const Camera& camera);
    // The camera's background picture over its cleared viewport (the AR camera's feed).
    void DrawBackgroundPicture(const Camera& camera, int x, int y, int w, int h);

    unsigned program_ = 0;
    struct Uniforms {
        int model, viewProjection, normalMatrix, color, lightDirection, lightColor, skyAmbient,
            groundAmbient, cameraPosition, rim, specular, unlit, texture, textured;
    } u_{};
    TextureCache textures_;  // material pictures
    // A trail's strip per camera that draws it (its side faces that camera's eye): the vertices,
    // oldest point first, and their buffer. A drawn stroke that stays put costs nothing per frame;
    // one that grows rebuilds and uploads only its last few vertices.
    struct TrailStrip {
        unsigned vao = 0, vbo = 0;
        std::size_t capacity = 0;  // bytes of the buffer
        std::vector<Vertex> vertices;
        std::size_t uploadFrom = 0;  // first vertex the buffer does not hold yet
        std::uint64_t version = 0, restarts = 0;
        int builtPoints = 0;
        Vector3 eye, low, high;
        float startWidth = 0, endWidth = 0;
        Color startColor, endColor;
        std::weak_ptr<const void> lifetime;  // expires with the trail
    };
    std::map<std::pair<const TrailRenderer*, const Camera*>, TrailStrip> trailStrips_;

    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    std::vector<Vertex> scratchVertices_;
    std::vector<unsigned> scratchIndices_;
    std::vector<Camera*> cameras_;
    std::vector<const Renderer*> renderers_;
    std::vector<const TrailRenderer*> trails_;
    std::vector<DrawItem> opaque_, transparent_;
    const Light* light_ = nullptr;
    std::uint64_t frame_ = 0;
    bool prepared_ = false;
    Stats stats_;
    // The background pictures' textures, one per camera, replaced when the picture changes.
    struct BackgroundTexture {
        unsigned texture = 0;
        const void* picture = nullptr;  // the picture last uploaded
    };
    std::unordered_map<const Camera*, BackgroundTexture> backgrounds_;
    QuadBatch backgroundQuad_;
};

}  // namespace trephine::desktop
