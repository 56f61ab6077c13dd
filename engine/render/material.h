// Materials: how a surface is drawn. Shared by pointer (std::shared_ptr<Material>) so that code
// can compare a renderer's material with a known one and put the original back later.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/math/color.h"

namespace trephine {

class Material {
  public:
    enum class RenderMode { Opaque, Transparent };

    explicit Material(std::string name = "Material", Color color = Color::white(),
                      RenderMode mode = RenderMode::Opaque);

    // Identity
    std::string name;

    // Look
    RenderMode renderMode = RenderMode::Opaque;  // Transparent: alpha blended, drawn after opaque
    bool unlit = false;                          // flat colour, no lighting (markers, video quads)
    bool doubleSided = false;                    // draw back faces too
    // The projection looks of vessel imaging, drawn instead of lit shading: the colour is
    // strongest where the surface faces the viewer (the longest path through a round vessel)
    // and fades into the camera's background at the outline. Bright rises steeply (flow-bright
    // vessels on an MR angiogram's projection), Dense saturates like absorbed contrast (a
    // filled vessel on a subtraction angiogram).
    enum class Shading { Surface, Bright, Dense };
    Shading shading = Shading::Surface;
    bool isTransparent() const { return renderMode == RenderMode::Transparent; }
    // A picture by name (content, run-time or live, as an image's) drawn over the mesh's uv and
    // multiplied by the colour; empty: the colour alone.
    std::string mainTexture;

    // Colour properties by name ("_BaseColor", "_Color", "_EmissionColor" ...). The renderer has
    // one surface shader, so "_BaseColor" and "_Color" are two names of its main colour: writing
    // either changes what both read.
    bool HasColor(const std::string& property) const;
    Color GetColor(const std::string& property) const;  // white when absent
    void SetColor(const std::string& property, Color value);
    Color color() const { return mainColor_; }
    void SetMainColor(Color value) { mainColor_ = value; }
    // Float properties by name ("_Metallic", "_Smoothness" ...).
    float GetFloat(const std::string& property, float fallback = 0.0f) const;
    void SetFloat(const std::string& property, float value) { floats_[property] = value; }

    // A copy under a new name, as a renderer's own instance of a shared material.
    std::shared_ptr<Material> Clone(std::string newName) const;

  private:
    static bool IsMainColor(const std::string& property);
    Color mainColor_;
    std::map<std::string, Color> colors_;  // the other colour properties
    std::map<std::string, float> floats_;
};

}  // namespace trephine
