#include "scenes/models/head_anatomy.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/math/mathf.h"
#include "engine/resources/model.h"
#include "engine/resources/resources.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

// Grid cell of a direction: column by azimuth from -180 (the back, round by the right side),
// row by elevation from -90.
void DirectionCell(Vector3 d, float& column, float& row) {
    float az = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    float el = std::asin(std::clamp(d.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    column = (az + 180.0f) / 2.0f;
    row = (el + 90.0f) / 2.0f;
}

}  // namespace

RadialProfile::RadialProfile(const Mesh& mesh) {
    std::vector<float> r(kColumns * kRows, 0.0f);
    auto splat = [&](Vector3 p) {
        float len = p.magnitude();
        if (len < 1e-6f) return;
        float c, w;
        DirectionCell(p / len, c, w);
        int ci = static_cast<int>(std::lround(c)) % kColumns;
        int ri = std::clamp(static_cast<int>(std::lround(w)), 0, kRows - 1);
        float& cell = r[ri * kColumns + ci];
        cell = std::max(cell, len);
    };
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    for (const Vector3& p : v) splat(p);
    // Large faces reach cells their corners miss.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        splat((a + b + c) / 3.0f);
        splat((a + b) * 0.5f);
        splat((b + c) * 0.5f);
        splat((c + a) * 0.5f);
    }
    // Cells nothing reached (openings, the poles' thin cells) take their neighbours' mean.
    for (int pass = 0; pass < 64; ++pass) {
        bool empty = false;
        std::vector<float> next = r;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                if (r[row * kColumns + col] > 0) continue;
                float sum = 0;
                int n = 0;
                for (auto [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    int rr = row + dr, cc = (col + dc + kColumns) % kColumns;
                    if (rr < 0 || rr >= kRows || r[rr * kColumns + cc] <= 0) continue;
                    sum += r[rr * kColumns + cc];
                    ++n;
                }
                if (n)
                    next[row * kColumns + col] = sum / n;
                else
                    empty = true;
            }
        r.swap(next);
        if (!empty) break;
    }
    for (float& x : r)
        if (x <= 0) x = 0.08f;
    // Two passes of a 3 x 3 mean: what is laid over the surface (muscle, dura, incision) should
    // follow its shape, not the cell-to-cell steps of the farthest points.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> next = r;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                float sum = 0;
                int n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        int rr = row + dr, cc = (col + dc + kColumns) % kColumns;
                        if (rr < 0 || rr >= kRows) continue;
                        sum += r[rr * kColumns + cc];
                        ++n;
                    }
                next[row * kColumns + col] = sum / n;
            }
        r.swap(next);
    }
    radius_ = std::move(r);
}

float RadialProfile::Radius(Vector3 direction) const {
    float len = direction.magnitude();
    if (len < 1e-9f) return radius_[0];
    float c, w;
    DirectionCell(direction / len, c, w);
    int c0 = static_cast<int>(std::floor(c)), r0 = static_cast<int>(std::floor(w));
    float fc = c - c0, fr = w - r0;
    auto at = [&](int col, int row) {
        col = ((col % kColumns) + kColumns) % kColumns;
        row = std::clamp(row, 0, kRows - 1);
        return radius_[row * kColumns + col];
    };
    float lo = at(c0, r0) * (1 - fc) + at(c0 + 1, r0) * fc;
    float hi = at(c0, r0 + 1) * (1 - fc) + at(c0 + 1, r0 + 1) * fc;
    return lo * (1 - fr) + hi * fr;
}

struct HeadAnatomyBuilder {
    static std::shared_ptr<const HeadAnatomy> Build(const Model& model) {
        auto head = std::make_shared<HeadAnatomy>();
        head->file_ = model.file();
        for (const auto& node : model.nodes()) {
            if (node.mesh < 0 || node.mesh >= static_cast<int>(model.meshes().size())) continue;
            const auto& source = model.meshes()[node.mesh].mesh;
            if (!source) continue;
            std::shared_ptr<const Mesh> mesh = source;
            const bool moved = node.localPosition.sqrMagnitude() > 0 ||
                               node.localRotation != Quaternion{} ||
                               (node.localScale - Vector3{1, 1, 1}).sqrMagnitude() > 0;
            if (moved)
                mesh =
                    Transformed(*source, node.localPosition, node.localRotation, node.localScale);
            head->meshes_.emplace(node.name, std::move(mesh));
        }
        const auto& skull = head->Get("Skull");
        head->skull_ = RadialProfile(*skull);
        head->scalp_ = RadialProfile(*head->Get("Skin"));
        head->outerTable_ = OuterFaces(*skull);
        return head;
    }

    // The faces whose front looks away from the centre of the cranium.
    static std::shared_ptr<const Mesh> OuterFaces(const Mesh& skull) {
        auto out = std::make_shared<Mesh>(skull);
        out->name = "OuterTable";
        const auto& v = skull.vertices();
        const auto& t = skull.triangles();
        std::vector<int> kept;
        kept.reserve(t.size());
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
            if (Vector3::Dot(Vector3::Cross(b - a, c - a), a + b + c) > 0)
                kept.insert(kept.end(), {t[i], t[i + 1], t[i + 2]});
        }
        out->SetTriangles(std::move(kept));
        return out;
    }
};

std::shared_ptr<const HeadAnatomy> HeadAnatomy::Load() {
    // The resource cache keeps a model until a root changes, so while the roots are those it
    // was read under the prepared head stands without asking the file system again (the
    // surfaces are looked up point by point).
    static std::weak_ptr<const Model> cachedModel;
    static std::shared_ptr<const HeadAnatomy> cached;
    static std::string cachedRoots;
    // The head may be prepared on a worker while the main thread asks for surface points;
    // recursive because preparing it asks for them too.
    static std::recursive_mutex mutex;
    std::lock_guard lock(mutex);
    const std::string roots = Resources::Root() + "\n" + Resources::GeneratedRoot();
    if (cached && roots == cachedRoots && !cachedModel.expired()) return cached;
    auto model = Resources::LoadModel(kHeadAnatomyPath);
    if (!cached || cachedModel.lock() != model) cached = HeadAnatomyBuilder::Build(*model);
    cachedModel = model;
    cachedRoots = roots;
    return cached;
}

std::shared_ptr<const Mesh> HeadAnatomy::Find(const std::string& name) const {
    auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : it->second;
}

const std::shared_ptr<const Mesh>& HeadAnatomy::Get(const std::string& name) const {
    auto it = meshes_.find(name);
    if (it == meshes_.end()) throw ModelError(file_, "no mesh " + name);
    if (it->second->triangleCount() == 0) throw ModelError(file_, "the mesh " + name + " is empty");
    return it->second;
}

// Without the model (its error is reported where the head is built) the modelled surfaces stand
// in, so that what is placed over them is still made.
Vector3 HeadSkullPoint(Vector3 direction) {
    try {
        return HeadAnatomy::Load()->SkullPoint(direction);
    } catch (const ModelError&) {
        return models::SkullPoint(direction);
    }
}

Vector3 HeadScalpPoint(Vector3 direction) {
    try {
        return HeadAnatomy::Load()->ScalpPoint(direction);
    } catch (const ModelError&) {
        return models::ScalpPoint(direction);
    }
}

}  // namespace trephine::models
