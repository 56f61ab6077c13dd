// The 3D pass: scene walk, per-camera culling and sorting, mesh upload cache, shading.
#include "desktop/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "desktop/frame_hash.h"
#include "desktop/gl.h"
#include "desktop/program.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"

namespace trephine::desktop {

namespace {

// Carries world position and normal on to the lighting in the fragment shader. The normal is left
// at whatever length the matrix gives it, because the fragment shader normalises it after
// interpolation. Trails pass through here too, with an identity model matrix.
const char* kVertexShader = R"(#version 330 core
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor;
in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
    vUv = aUv;
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// Wrapped diffuse keeps the far side of a skull from going black; the hemisphere ambient tells
// up from down; the rim term separates the outline from a dark background.
const char* kFragmentShader = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uTextured;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform float uRim;
uniform float uSpecular;
uniform int uUnlit;
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor;
    // Pictures are stored bottom row first, so v runs up the picture as in the mesh's uv.
    if (uTextured != 0) base *= texture(uTexture, vUv);
    if (uUnlit != 0) {
        fragColor = base;
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPosition - vWorldPosition);
    float wrapped = max((dot(n, uLightDirection) + 0.15) / 1.15, 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 h = normalize(uLightDirection + v);
    float specular = pow(max(dot(n, h), 0.0), 40.0) * uSpecular * step(0.0, dot(n, uLightDirection));
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * uRim;
    vec3 lit = base.rgb * (ambient + uLightColor * wrapped) + uLightColor * specular +
               rim * (uSkyAmbient + 0.3);
    fragColor = vec4(min(lit, vec3(1.0)), base.a);
}
)";

// Steady clock, so only the difference of two readings means anything; the stats are built from
// such differences.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Clamps first, so colours brighter than 1 saturate instead of wrapping around in the byte. Rounds
// to nearest: 0.5 gives 127.5 and so 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f));
}

// Upper 3x3 of the inverse transpose, so normals stay perpendicular under non-uniform scale.
std::array<float, 9> NormalMatrix(const Matrix4x4& model) {
    Matrix4x4 inv = model.inverse();
    // Reading the inverse at (col, row) does the transpose, and storing column by column is the
    // layout glUniformMatrix3fv expects without its transpose flag. A scale of (2, 1, 1) gives the
    // diagonal 0.5, 1, 1.
    std::array<float, 9> n{};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) n[col * 3 + row] = inv.at(col, row);
    return n;
}

// A mirrored model matrix (negative determinant) turns the winding of its triangles around.
bool Mirrored(const Matrix4x4& t) {
    // Determinant of the upper 3x3 only, as translation cannot mirror. A scale of (-1, 1, 1) gives
    // -1 and counts as mirrored; with two negative axes the product is positive again and the
    // winding stays.
    const float det = t.at(0, 0) * (t.at(1, 1) * t.at(2, 2) - t.at(1, 2) * t.at(2, 1)) -
                      t.at(0, 1) * (t.at(1, 0) * t.at(2, 2) - t.at(1, 2) * t.at(2, 0)) +
                      t.at(0, 2) * (t.at(1, 0) * t.at(2, 1) - t.at(1, 1) * t.at(2, 0));
    return det < 0;
}

// Decides which list a draw goes into. No material counts as opaque, which fits Draw giving such a
// mesh plain white.
bool Blended(const Material* m) {
    return m && m->isTransparent();
}

}  // namespace

// Deleting needs the GL context still alive. Runtime declares its context before this renderer, so
// member destruction takes the renderer down first. With GL never loaded there is nothing to
// delete and no function to call.
SceneRenderer::~SceneRenderer() {
    if (!gl::loaded()) return;
    for (auto& [id, mesh] : meshes_) {
        gl::DeleteVertexArrays(1, &mesh.vao);
        gl::DeleteBuffers(1, &mesh.vbo);
        gl::DeleteBuffers(1, &mesh.ebo);
    }
    for (auto& [key, strip] : trailStrips_) {
        gl::DeleteVertexArrays(1, &strip.vao);
        gl::DeleteBuffers(1, &strip.vbo);
    }
    for (auto& [camera, bg] : backgrounds_) gl::DeleteTextures(1, &bg.texture);
    if (program_) gl::DeleteProgram(program_);
}

// Must succeed before the first Render with a camera in view, since drawing uses both the program
// and the background quad. The attribute names are listed in the order in which SetVertexLayout
// numbers them, 0 to 3; change the two together.
bool SceneRenderer::Init(std::string* error) {
    program_ = BuildProgram(kVertexShader, kFragmentShader, "aPosition,aNormal,aColor,aUv", error);
    if (!program_ || !backgroundQuad_.Init(error)) return false;
    auto loc = [&](const char* name) { return gl::GetUniformLocation(program_, name); };
    // Filled by position, so this order has to follow the member order of the struct behind u_.
    u_ = {loc("uModel"),      loc("uViewProjection"), loc("uNormalMatrix"),
          loc("uColor"),      loc("uLightDirection"), loc("uLightColor"),
          loc("uSkyAmbient"), loc("uGroundAmbient"),  loc("uCameraPosition"),
          loc("uRim"),        loc("uSpecular"),       loc("uUnlit"),
          loc("uTexture"),    loc("uTextured")};
    return true;
}

namespace {

// Describes one vertex to the bound vertex array: position at byte 0, normal at 12, four colour
// bytes at 24, uv at 28, 36 bytes in all. Vertex must keep this layout. The vertex array and its
// buffer have to be bound first, because each pointer call records the buffer bound at that
// moment.
void SetVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(float) * 8 + 4);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    gl::EnableVertexAttribArray(2);
    // Normalised bytes: 255 reaches the shader as 1.0.
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
}

}  // namespace

// Returns the GPU copy of a mesh, filling its buffers only on first use or when the mesh's version
// has moved on. A change to the mesh that leaves its version alone does not reach the screen. The
// buffers keep their names when refilled, so the entry stays valid for the mesh's whole life.
SceneRenderer::GpuMesh& SceneRenderer::Upload(const Mesh& mesh) {
    GpuMesh& gpu = meshes_[mesh.id()];
    if (gpu.vao && gpu.version == mesh.version()) return gpu;
    if (!gpu.vao) {
        // Watched by EvictDestroyed, which frees the buffers once the mesh is gone.
        gpu.lifetime = mesh.lifetime();
        gl::GenVertexArrays(1, &gpu.vao);
        gl::GenBuffers(1, &gpu.vbo);
        gl::GenBuffers(1, &gpu.ebo);
    }
    const auto& p = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& c = mesh.colors();
    const auto& uv = mesh.uv();
    // The scratch vectors are members so that their memory is reused from one upload to the next.
    scratchVertices_.resize(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        Vertex& v = scratchVertices_[i];
        // Normals, colours and uvs may be missing or shorter than the positions. The gaps get an
        // up normal, white (which leaves the material's colour as it is) and uv zero.
        Vector3 normal = i < n.size() ? n[i] : Vector3{0, 1, 0};
        Color color = i < c.size() ? c[i] : Color::white();
        Vector2 tex = i < uv.size() ? uv[i] : Vector2{};
        v = {{p[i].x, p[i].y, p[i].z},
             {normal.x, normal.y, normal.z},
             {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)},
             {tex.x, tex.y}};
    }
    scratchIndices_.assign(mesh.triangles().begin(), mesh.triangles().end());
    gl::BindVertexArray(gpu.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    gl::BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(scratchVertices_.size() * sizeof(Vertex)),
                   scratchVertices_.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array, so it has to happen while gpu.vao
    // is bound; Draw then binds only the vertex array.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(scratchIndices_.size() * sizeof(unsigned)),
                   scratchIndices_.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    gpu.version = mesh.version();
    return gpu;
}

// Frees the GPU side of meshes and trails that no longer exist. Each erase hands back the next
// iterator, as the erased one is no longer usable.
void SceneRenderer::EvictDestroyed() {
    // Buffers live as long as their mesh, hidden or not, so showing an object again never
    // re-uploads it.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.lifetime.expired()) {
            gl::DeleteVertexArrays(1, &it->second.vao);
            gl::DeleteBuffers(1, &it->second.vbo);
            gl::DeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = trailStrips_.begin(); it != trailStrips_.end();) {
        if (it->second.lifetime.expired()) {
            gl::DeleteVertexArrays(1, &it->second.vao);
            gl::DeleteBuffers(1, &it->second.vbo);
            it = trailStrips_.erase(it);
        } else {
            ++it;
        }
    }
}

// Walks the scene once per frame and keeps raw pointers to what can be drawn; every camera then
// works from these lists. The pointers hold only while the scene stays as it is, so nothing may be
// destroyed between Prepare and the Render that uses them.
void SceneRenderer::CollectScene() {
    renderers_.clear();
    trails_.clear();
    light_ = nullptr;
    Engine::Current().ForEachObject([this](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            Component* comp = c.get();
            if (!comp->isActiveAndEnabled()) continue;
            if (auto* r = dynamic_cast<const Renderer*>(comp)) {
                if (r->mesh() && r->mesh()->isValid()) renderers_.push_back(r);
            } else if (auto* t = dynamic_cast<const TrailRenderer*>(comp)) {
                // A strip needs two points to have a direction, and StripOf reads the first point
                // without checking, so shorter trails stop here.
                if (t->positionCount() >= 2) trails_.push_back(t);
            } else if (auto* l = dynamic_cast<const Light*>(comp)) {
                // Only one light shades the scene: the directional light with the highest
                // intensity. On a tie the first one found stays.
                if (l->type == Light::Type::Directional &&
                    (!light_ || l->intensity > light_->intensity))
                    light_ = l;
            }
        }
    });
    // The order of this list is the drawing order: later cameras draw over earlier ones.
    Camera::GetAllCameras(cameras_);
}

// Collects the scene and returns a hash of what it would look like, so the caller can tell an
// unchanged frame without drawing it. Calling it before Render is optional; Render then reuses the
// collected lists instead of walking the scene again. Whatever newly affects the picture has to be
// added to the hash, or a change in it can go unnoticed.
std::uint64_t SceneRenderer::Prepare() {
    stats_ = {};
    FrameHash hash;
    // With no engine the hash of nothing is returned and prepared_ is not set, so Render does not
    // rely on lists that were never refreshed.
    if (!Engine::CurrentOrNull()) return hash.value();
    const double start = Now();
    CollectScene();
    prepared_ = true;
    hash.Add(Application::screenWidth());
    hash.Add(Application::screenHeight());
    for (const Camera* camera : cameras_) {
        hash.Add(camera);
        hash.Add(camera->worldToCameraMatrix());
        hash.Add(camera->projectionMatrix());
        hash.Add(camera->pixelRect());
        hash.Add(camera->clearFlags);
        hash.Add(camera->backgroundColor);
        hash.Add(camera->cullingMask);
        // The picture counts by its address; its pixels are not hashed.
        hash.Add(static_cast<const void*>(camera->backgroundPicture.get()));
    }
    for (const Renderer* renderer : renderers_) {
        hash.Add(renderer);
        hash.Add(renderer->mesh());
        // The version stands in for the mesh data, which would be slow to hash every frame.
        hash.Add(renderer->mesh()->version());
        hash.Add(renderer->object().layer());
        hash.Add(renderer->transform().localToWorldMatrix());
        for (const auto& material : renderer->sharedMaterials) {
            // An empty slot is hashed as a null pointer before it is skipped, so emptying or
            // filling a slot still changes the result.
            hash.Add(material.get());
            if (!material) continue;
            hash.Add(material->color());
            hash.Add(material->renderMode);
            hash.Add(material->unlit);
            hash.Add(material->doubleSided);
            hash.AddBytes(material->mainTexture.data(), material->mainTexture.size());
        }
    }
    // A fading trail changes with time, so a frame with one is never the same as the last; one
    // that stays (a drawn stroke) changes only with its points and looks.
    for (const TrailRenderer* trail : trails_) {
        if (trail->fades()) hash.Add(Time::time());
        hash.Add(trail);
        hash.Add(trail->version());
        hash.Add(trail->renderLayer());
        hash.Add(trail->sortingOrder);
        hash.Add(trail->drawOnTop);
        hash.Add(trail->startWidth);
        hash.Add(trail->endWidth);
        hash.Add(trail->startColor);
        hash.Add(trail->endColor);
    }
    if (light_) {
        hash.Add(light_->direction());
        hash.Add(light_->color);
        hash.Add(light_->intensity);
    }
    stats_.collectSeconds = Now() - start;
    return hash.value();
}

// Draws the collected scene, camera by camera, into the framebuffer that is bound. It uses up the
// result of Prepare: the flag is cleared, so a second Render without a new Prepare collects again.
void SceneRenderer::Render() {
    ++frame_;
    textures_.DropReleased();
    if (!Engine::CurrentOrNull()) {
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (!prepared_) Prepare();
    prepared_ = false;
    // Moved back by the time Prepare took, so that the subtraction at the end comes out right. Say
    // Prepare took 1 ms, the cameras add 2 ms of collecting and Render itself runs 5 ms: 6 ms
    // since this start, less 3 ms collected, leaves 3 ms of submitting.
    const double start = Now() - stats_.collectSeconds;

    const int width = Application::screenWidth(), height = Application::screenHeight();
    gl::Viewport(0, 0, width, height);
    // glClear obeys both the scissor box and the depth mask, so both are reset before anything is
    // cleared.
    gl::Disable(GL_SCISSOR_TEST);
    gl::DepthMask(GL_TRUE);
    if (cameras_.empty()) {
        // Nothing looks at the scene: show black rather than last frame's pixels.
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // A camera whose view a later camera clears entirely is hidden (the exploration's orbit view
    // under its microscope): it is not drawn.
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        bool hidden = false;
        // Each later camera is tested alone. Two that cover this one only between them do not hide
        // it, and it is drawn.
        for (std::size_t j = i + 1; j < cameras_.size() && !hidden; ++j)
            hidden = Covers(*cameras_[j], *cameras_[i]);
        if (!hidden) RenderCamera(*cameras_[i]);
    }
    // A camera gone (or without its picture now) gives its texture back.
    for (auto it = backgrounds_.begin(); it != backgrounds_.end();) {
        // The stored key may belong to a destroyed camera, so it is only compared, never followed.
        // A hidden camera is still in the list and keeps its texture.
        bool drawn = std::any_of(cameras_.begin(), cameras_.end(), [&](const Camera* c) {
            return c == it->first && c->backgroundPicture;
        });
        if (drawn) {
            ++it;
            continue;
        }
        gl::DeleteTextures(1, &it->second.texture);
        it = backgrounds_.erase(it);
    }
    // Leaves no scissor and no vertex array behind, so that later drawing is not clipped to the
    // last camera and a later element buffer binding cannot alter a cached mesh.
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindVertexArray(0);
    // Spares most frames the walk over the caches; the buffers of a destroyed mesh or trail wait
    // for the next 60th frame.
    if (frame_ % 60 == 0) EvictDestroyed();
    stats_.cameras = static_cast<int>(cameras_.size());
    stats_.submitSeconds = Now() - start - stats_.collectSeconds;
}

// True when the later camera wipes colour and depth over the whole of the earlier one's rectangle.
// Depth and Nothing keep the colours below, so they never hide a camera. Edges are compared in
// whole pixels: right edges at 99.6 and 100.4 both round to 100 and count as equal.
bool SceneRenderer::Covers(const Camera& later, const Camera& earlier) {
    if (later.clearFlags != Camera::ClearFlags::SolidColor &&
        later.clearFlags != Camera::ClearFlags::Skybox)
        return false;
    Rect a = later.pixelRect(), b = earlier.pixelRect();
    return std::lround(a.x) <= std::lround(b.x) && std::lround(a.y) <= std::lround(b.y) &&
           std::lround(a.x + a.width) >= std::lround(b.x + b.width) &&
           std::lround(a.y + a.height) >= std::lround(b.y + b.height);
}

// Draws one camera in two halves: first CPU work that culls, sorts and updates trail strips, then
// the GL calls. The state it needs is set here each time, because the previous camera, its trails
// and its background picture all change it.
void SceneRenderer::RenderCamera(const Camera& camera) {
    const double collectStart = Now();
    Rect r = camera.pixelRect();
    const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    const int w = static_cast<int>(std::lround(r.width)),
              h = static_cast<int>(std::lround(r.height));
    // Nothing to draw in an empty viewport; this also keeps the height from being zero when
    // DrawBackgroundPicture divides by it.
    if (w <= 0 || h <= 0) return;

    // Cull by layer and by the view frustum (bounding sphere against the six planes), then sort.
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 viewProjection = camera.projectionMatrix() * view;
    // A point is inside when -w <= x, y, z <= w in clip space, so each plane is the last matrix
    // row plus or minus row i. Dividing by the normal's length turns the result into a distance.
    // If x is scaled by 0.2 and w is 1, the left plane (0.2, 0, 0, 1) becomes (1, 0, 0, 5): a
    // sphere of radius 2 at x = -6 has distance -1 and stays, at x = -8 it has -3 and is dropped.
    Vector4 planes[6];
    for (int i = 0; i < 3; ++i)
        for (int sign = 0; sign < 2; ++sign) {
            float s = sign ? -1.0f : 1.0f;
            auto m = [&](int row, int col) { return viewProjection.at(row, col); };
            Vector4 plane{m(3, 0) + s * m(i, 0), m(3, 1) + s * m(i, 1), m(3, 2) + s * m(i, 2),
                          m(3, 3) + s * m(i, 3)};
            float length = Vector3{plane.x, plane.y, plane.z}.magnitude();
            planes[i * 2 + sign] = {plane.x / length, plane.y / length, plane.z / length,
                                    plane.w / length};
        }
    // Errs towards drawing: a sphere just outside a corner of the frustum can pass all six tests,
    // but one that reaches inside is not dropped.
    auto inFrustum = [&](Vector3 centre, float radius) {
        for (const Vector4& p : planes)
            if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -radius) return false;
        return true;
    };
    opaque_.clear();
    transparent_.clear();
    // Breaks ties in both sorts. std::sort is not stable, so without it items of equal depth could
    // swap places between frames, which shows as flicker where they blend.
    int order = 0;
    for (const Renderer* renderer : renderers_) {
        if (!camera.RendersLayer(renderer->object().layer())) continue;
        const Mesh* mesh = renderer->mesh();
        const Matrix4x4 model = renderer->transform().localToWorldMatrix();
        Bounds world = renderer->localBounds().Transformed(model);
        if (!inFrustum(world.center, world.extents.magnitude())) continue;
        // All parts of a mesh share the depth of its centre, so among themselves they draw in
        // submesh order.
        Vector3 centre = view.MultiplyPoint3x4(world.center);
        const auto& runs = mesh->subMeshes();
        for (int s = 0; s < static_cast<int>(runs.size()); ++s) {
            if (runs[s].indexCount == 0) continue;
            const auto& slots = renderer->sharedMaterials;
            // With fewer materials than submeshes the last material serves the rest: with two
            // materials, submeshes 1, 2 and 3 all use the second.
            const Material* material =
                slots.empty() ? nullptr : slots[std::min<std::size_t>(s, slots.size() - 1)].get();
            DrawItem item{renderer, mesh, material, s, order++, centre.z, model};
            (Blended(material) ? transparent_ : opaque_).push_back(item);
        }
    }
    // Trails blend too: they take their place among the see-through meshes by the middle of
    // their path, so one behind a see-through skull shows through it, not over it. Their strips
    // are brought up to date here, with the rest of the CPU's part of the frame.
    for (const TrailRenderer* trail : trails_) {
        if (!camera.RendersLayer(trail->renderLayer())) continue;
        const TrailStrip& strip = StripOf(*trail, camera);
        const float depth = view.MultiplyPoint3x4((strip.low + strip.high) * 0.5f).z;
        transparent_.push_back(
            {nullptr, nullptr, nullptr, 0, order++, depth, {}, trail, trail->sortingOrder});
    }
    // Opaque front to back (the depth test then skips hidden pixels early), see-through back to
    // front for correct blending, by sorting order first.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.viewDepth != b.viewDepth ? a.viewDepth < b.viewDepth : a.order < b.order;
    });
    // The sorting order outranks depth: an item with order 1 is drawn after every item with order
    // 0, even if it lies farther away.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.viewDepth != b.viewDepth ? a.viewDepth > b.viewDepth : a.order < b.order;
    });
    stats_.collectSeconds += Now() - collectStart;

    // The viewport does not limit glClear, but the scissor box does, so the clear below stays
    // inside this camera's rectangle.
    gl::Viewport(x, y, w, h);
    gl::Scissor(x, y, w, h);
    gl::Enable(GL_SCISSOR_TEST);
    // Stays zero for Nothing, which then draws on top of the earlier cameras' colour and depth.
    // Depth keeps their colours but lets this camera's meshes cover them whatever their distance.
    GLbitfield clear = 0;
    switch (camera.clearFlags) {
        case Camera::ClearFlags::Skybox:  // no sky dome: the background colour stands in
        case Camera::ClearFlags::SolidColor:
            clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
            break;
        case Camera::ClearFlags::Depth:
            clear = GL_DEPTH_BUFFER_BIT;
            break;
        case Camera::ClearFlags::Nothing:
            break;
    }
    if (clear) {
        Color bg = camera.backgroundColor;
        gl::ClearColor(bg.r, bg.g, bg.b, 1.0f);
        gl::DepthMask(GL_TRUE);
        gl::Clear(clear);
    }
    // Goes between the clear and the meshes, so that it lies behind them, and before the program
    // and GL state are set, since its quad batch draws with state of its own.
    if (camera.backgroundPicture) DrawBackgroundPicture(camera, x, y, w, h);

    gl::UseProgram(program_);
    gl::UniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, viewProjection.m.data());
    SetLightUniforms(camera);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // Front faces wind clockwise in the engine's left-handed space; the projection keeps
    // screen x right and y up, so they are clockwise on screen too.
    gl::FrontFace(GL_CW);
    gl::CullFace(GL_BACK);

    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_TRUE);
    for (const DrawItem& item : opaque_) Draw(item, camera);

    gl::Enable(GL_BLEND);
    // Alpha has factors of its own so that an opaque frame stays opaque. Blending alpha 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1; with the colour factors it would be 0.25 + 0.5 = 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // See-through surfaces are still hidden by opaque ones but write no depth, so they cannot
    // block each other.
    gl::DepthMask(GL_FALSE);
    for (const DrawItem& item : transparent_) {
        if (item.trail)
            DrawTrail(*item.trail, camera);
        else
            Draw(item, camera);
    }
    // The next clear needs depth writes on, or it would leave the old depth in place.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
}

// Draws the camera's picture over its whole viewport. The texture is kept per camera and filled
// again only when the camera points to another picture object. A picture without a size, or with
// fewer bytes than its size calls for, is skipped.
void SceneRenderer::DrawBackgroundPicture(const Camera& camera, int x, int y, int w, int h) {
    const Texture2D& picture = *camera.backgroundPicture;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < static_cast<std::size_t>(picture.width) * picture.height * 4)
        return;
    BackgroundTexture& bg = backgrounds_[&camera];
    if (!bg.texture) {
        gl::GenTextures(1, &bg.texture);
        gl::BindTexture(GL_TEXTURE_2D, bg.texture);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (bg.picture != &picture) {
        bg.picture = &picture;
        gl::BindTexture(GL_TEXTURE_2D, bg.texture);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, picture.rgba.data());
    }
    // Fill the viewport keeping the picture's aspect (cropped, as a phone shows its camera);
    // the picture's top row comes first, so v runs down.
    float viewAspect = static_cast<float>(w) / static_cast<float>(h);
    float pictureAspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
    Rect uv{0, 1, 1, -1};
    // Crops the longer direction evenly on both sides. A picture of aspect 2 in a square view
    // keeps 0.5 of its width, from u 0.25 to 0.75. One of aspect 0.5 keeps half its height, with v
    // running from 0.75 down to 0.25.
    if (pictureAspect > viewAspect) {
        float keep = viewAspect / pictureAspect;
        uv.x = (1 - keep) / 2;
        uv.width = keep;
    } else {
        float keep = pictureAspect / viewAspect;
        uv.y = 1 - (1 - keep) / 2;
        uv.height = -keep;
    }
    backgroundQuad_.Begin(Application::screenWidth(), Application::screenHeight());
    backgroundQuad_.DrawTexturedRect(Rect{static_cast<float>(x), static_cast<float>(y),
                                          static_cast<float>(w), static_cast<float>(h)},
                                     bg.texture, Color::white(), uv);
    backgroundQuad_.End();
    // The batch was begun for the whole screen, so the camera's own viewport, scissor and blending
    // are put back for the meshes that follow.
    gl::Viewport(x, y, w, h);
    gl::Scissor(x, y, w, h);
    gl::Enable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
}

// Sets what stays the same for all meshes of one camera. The program must already be in use,
// because glUniform writes to the current one.
void SceneRenderer::SetLightUniforms(const Camera& camera) {
    Vector3 towardsLight;
    Color light;
    if (light_) {
        // The shader wants the direction from the surface to the light, the opposite of the way
        // the light shines.
        towardsLight = -light_->direction().normalized();
        light = light_->color * light_->intensity;
    } else {
        // A key light from above, left and behind the viewer.
        towardsLight = (camera.transform().rotation() * Vector3{-0.45f, 0.6f, -0.65f}).normalized();
        // Used with no directional light in the scene. The direction above turns with the camera,
        // so the side facing the viewer stays lit from any angle.
        light = Color{0.80f, 0.78f, 0.75f, 1};
    }
    Vector3 eye = camera.transform().position();
    gl::Uniform3f(u_.lightDirection, towardsLight.x, towardsLight.y, towardsLight.z);
    gl::Uniform3f(u_.lightColor, light.r, light.g, light.b);
    gl::Uniform3f(u_.skyAmbient, lighting.skyAmbient.r, lighting.skyAmbient.g,
                  lighting.skyAmbient.b);
    gl::Uniform3f(u_.groundAmbient, lighting.groundAmbient.r, lighting.groundAmbient.g,
                  lighting.groundAmbient.b);
    gl::Uniform3f(u_.cameraPosition, eye.x, eye.y, eye.z);
    gl::Uniform1f(u_.rim, lighting.rim);
    gl::Uniform1f(u_.specular, lighting.specular);
}

// Draws one submesh. It sets culling, winding and its uniforms every time, since the item before
// it may have been a trail or had another material.
void SceneRenderer::Draw(const DrawItem& item, const Camera& camera) {
    GpuMesh& gpu = Upload(*item.mesh);
    const Material* m = item.material;
    Color color = m ? m->color() : Color::white();
    // An opaque material ignores the alpha of its own colour.
    if (m && !m->isTransparent()) color.a = 1.0f;
    if (m && m->doubleSided)
        gl::Disable(GL_CULL_FACE);
    else
        gl::Enable(GL_CULL_FACE);
    // Needed even with culling off: the shader turns the normal around on back faces, and which
    // side is the front follows from this setting. A mirrored mesh would otherwise be lit from the
    // wrong side.
    gl::FrontFace(Mirrored(item.model) ? GL_CCW : GL_CW);
    gl::UniformMatrix4fv(u_.model, 1, GL_FALSE, item.model.m.data());
    auto normal = NormalMatrix(item.model);
    gl::UniformMatrix3fv(u_.normalMatrix, 1, GL_FALSE, normal.data());
    gl::Uniform4f(u_.color, color.r, color.g, color.b, color.a);
    gl::Uniform1i(u_.unlit, m && m->unlit ? 1 : 0);
    // Texture 0 means no picture; the shader then uses the colours alone.
    const unsigned texture =
        m && !m->mainTexture.empty() ? textures_.Get(m->mainTexture).texture : 0;
    gl::Uniform1i(u_.textured, texture ? 1 : 0);
    if (texture) {
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, texture);
        gl::Uniform1i(u_.texture, 0);
    }
    gl::BindVertexArray(gpu.vao);
    const auto& run = item.mesh->subMeshes()[item.subMesh];
    // The last argument is a byte offset into the bound element buffer: a run starting at index
    // 300 begins at byte 1200.
    gl::DrawElements(
        GL_TRIANGLES, run.indexCount, GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.indexStart) * sizeof(unsigned)));
    ++stats_.drawCalls;
    stats_.triangles += run.indexCount / 3;
}

// Brings a trail's ribbon up to date on the CPU; DrawTrail uploads it. Each point becomes two
// vertices, pushed apart at right angles to both the path and the line to the eye, so the ribbon
// faces the viewer. That is why strips are kept per trail and camera, and rebuilt when the eye
// moves but not when the camera only turns.
SceneRenderer::TrailStrip& SceneRenderer::StripOf(const TrailRenderer& trail,
                                                  const Camera& camera) {
    TrailStrip& strip = trailStrips_[{&trail, &camera}];
    const auto& pts = trail.points();
    const int count = static_cast<int>(pts.size());
    const Vector3 eye = camera.transform().position();
    const bool sameLook = !strip.lifetime.expired() && strip.eye == eye &&
                          strip.startWidth == trail.startWidth &&
                          strip.endWidth == trail.endWidth &&
                          strip.startColor == trail.startColor && strip.endColor == trail.endColor;
    if (sameLook && !trail.fades() && strip.version == trail.version()) return strip;
    // A trail that only grew at its back keeps its strip up to the point before the last one
    // built (whose neighbour may have moved); anything else is built afresh.
    int from = 0;
    // With 10 points built and 12 now, work restarts at point 8 and points 0 to 7 keep their
    // vertices. Point 9 was the end and took its direction from 8 to 9; now it runs from 8 to 10.
    // A fading trail is rebuilt whole, as every point ages.
    if (sameLook && !trail.fades() && strip.restarts == trail.restarts())
        from = std::clamp(strip.builtPoints - 2, 0, count);
    if (strip.lifetime.expired()) {
        // A new trail (or another one where a destroyed trail was): nothing of the old strip.
        strip.lifetime = trail.life();
        strip.uploadFrom = 0;
    }
    strip.version = trail.version();
    strip.restarts = trail.restarts();
    strip.eye = eye;
    strip.startWidth = trail.startWidth;
    strip.endWidth = trail.endWidth;
    strip.startColor = trail.startColor;
    strip.endColor = trail.endColor;

    const double now = Time::time();
    strip.vertices.resize(static_cast<std::size_t>(count) * 2);
    // The box is started again only on a full rebuild; otherwise it grows by the new points.
    // RenderCamera sorts the trail by its middle.
    if (from == 0) strip.low = strip.high = pts.front().position;
    for (int i = from; i < count; ++i) {
        const Vector3 here = pts[i].position;
        // Direction from the previous point to the next; at the two ends the point itself stands
        // in for the missing neighbour.
        const Vector3 along =
            (pts[std::min(i + 1, count - 1)].position - pts[std::max(i - 1, 0)].position)
                .normalized();
        const Vector3 side = Vector3::Cross(along, eye - here).normalized();
        // 0 for a fresh point, 1 at the end of its life. A trail that stays uses 0 throughout, so
        // all its points get the starting width and colour.
        float age = trail.fades() && trail.time > 0
                        ? static_cast<float>((now - pts[i].time) / trail.time)
                        : 0.0f;
        age = Mathf::Clamp01(age);
        const float half = trail.WidthAt(age) * 0.5f;
        const Color c = trail.ColorAt(age);
        const std::uint8_t rgba[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        for (int k = 0; k < 2; ++k) {
            const float s = k ? 1.0f : -1.0f;
            const Vector3 p = here + side * (half * s);
            strip.vertices[static_cast<std::size_t>(i) * 2 + k] = {
                {p.x, p.y, p.z}, {0, 0, 0}, {rgba[0], rgba[1], rgba[2], rgba[3]}, {age, s}};
        }
        strip.low = Vector3::Min(strip.low, here);
        strip.high = Vector3::Max(strip.high, here);
    }
    strip.builtPoints = count;
    // Two vertices per point, so restarting at point 8 means vertex 16. Taking the minimum keeps
    // any earlier range that still waits for upload.
    strip.uploadFrom = std::min(strip.uploadFrom, static_cast<std::size_t>(from) * 2);
    return strip;
}

// Needs StripOf to have run for this trail and camera in the same frame, as RenderCamera does
// while collecting. It sends only the vertices from uploadFrom onwards. Culling is left off
// afterwards, which is fine because Draw sets it for each mesh.
void SceneRenderer::DrawTrail(const TrailRenderer& trail, const Camera& camera) {
    TrailStrip& strip = trailStrips_[{&trail, &camera}];
    if (!strip.vao) {
        gl::GenVertexArrays(1, &strip.vao);
        gl::GenBuffers(1, &strip.vbo);
    }
    gl::Disable(GL_CULL_FACE);
    if (trail.drawOnTop) gl::Disable(GL_DEPTH_TEST);
    gl::Uniform1i(u_.unlit, 1);
    gl::Uniform1i(u_.textured, 0);
    gl::Uniform4f(u_.color, 1, 1, 1, 1);
    // The strip's points are already in world space.
    const Matrix4x4 identity;
    gl::UniformMatrix4fv(u_.model, 1, GL_FALSE, identity.m.data());
    gl::BindVertexArray(strip.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, strip.vbo);
    const std::size_t bytes = strip.vertices.size() * sizeof(Vertex);
    // Capacity is in bytes. 50 points make 100 vertices of 36 bytes, 3600 in all, so 7200 are
    // reserved; a very short trail gets 4096.
    if (bytes > strip.capacity) {
        // Room for the trail to grow for a while before the next reallocation.
        strip.capacity = std::max<std::size_t>(bytes * 2, 4096);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strip.capacity), nullptr,
                       GL_DYNAMIC_DRAW);
        SetVertexLayout();
        // The new storage starts without the old contents, so the whole strip has to be sent
        // again.
        strip.uploadFrom = 0;
    }
    if (strip.uploadFrom < strip.vertices.size()) {
        gl::BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(strip.uploadFrom * sizeof(Vertex)),
                          static_cast<GLsizeiptr>(bytes - strip.uploadFrom * sizeof(Vertex)),
                          strip.vertices.data() + strip.uploadFrom);
    }
    // Nothing is pending now; an unchanged trail skips the upload next time.
    strip.uploadFrom = strip.vertices.size();
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.vertices.size()));
    // Restores the depth test for the items after this one.
    if (trail.drawOnTop) gl::Enable(GL_DEPTH_TEST);
    ++stats_.drawCalls;
}

}  // namespace trephine::desktop
