// Models: node trees with meshes and materials read from glTF 2.0 (binary .glb, or .gltf with its
// buffers embedded as data URIs or in files beside it), ready to become scene objects.
//
// Index
//   ModelError   what a missing or malformed file throws: "<file>: <what is wrong>"
//   Model        the file's nodes (names, local poses, mesh), meshes and materials
//   Model::Read… read a file or bytes; every accessor is checked against its buffer first
//   Build        makes the node tree under a root object (an object template's builder)
//
// Coordinates. glTF is right-handed with y up; the engine is left-handed with y up and z forward.
// Reading mirrors z: a point (x, y, z) becomes (x, y, -z), a rotation (x, y, z, w) becomes
// (-x, -y, z, w), a matrix M becomes S·M·S with S = diag(1, 1, -1), and every triangle's last two
// indices swap so that a face stays front-facing (the mirror reverses the winding). So a node at
// glTF +x stays at +x, one at glTF +z ends up at the engine's -z, and y is untouched. The map is
// its own inverse: our tools write head-space models (metres, y up, face along +z, the patient's
// right at +x) through the same map, so what they author reads back exactly; in a glTF viewer such
// a model faces -z.
//
// Colours. glTF base colours and COLOR_0 are linear; the renderer shades in display (sRGB) values,
// so both are converted with LinearToDisplay on reading (alpha untouched). Writers convert with
// DisplayToLinear.
//
// Meshes. One glTF mesh is one engine `Mesh`: each primitive is one sub-mesh with its own material
// slot, in primitive order. A primitive without NORMAL gets smooth normals from its faces; one
// without COLOR_0 or TEXCOORD_0 gets white or (0, 0). Only triangle lists are read (other modes
// are an error). Positions and normals are floats; COLOR_0 (RGB or RGBA) and TEXCOORD_0 are
// floats or unsigned normalised bytes or shorts, TEXCOORD_0 kept as stored (v runs down the
// picture, as in glTF); indices are unsigned bytes, shorts or ints. Textures, skins, morph
// targets and animations are not read. Instances of a model share its meshes and materials:
// copy one before editing it in place.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace trephine {

class SceneObject;

class ModelError : public std::runtime_error {
  public:
    ModelError(const std::string& file, const std::string& problem)
        : std::runtime_error(file + ": " + problem), file_(file), problem_(problem) {}
    const std::string& file() const { return file_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string file_;
    std::string problem_;
};

class Model {
  public:
    struct Node {
        std::string name;  // the glTF node's name, else its mesh's, else "Node<index>"
        Vector3 localPosition;
        Quaternion localRotation;
        Vector3 localScale{1, 1, 1};
        int mesh = -1;  // index in meshes(), or none
        std::vector<int> children;
    };
    struct MeshPart {
        std::shared_ptr<Mesh> mesh;
        std::vector<std::shared_ptr<Material>> materials;  // one per sub-mesh
    };

    // Reading (each throws ModelError naming `file`)
    // Reading touches no engine state, so it may run on a worker; Build belongs to the main thread.
    // The file: binary when named .glb or starting with the binary magic, else glTF JSON.
    static Model ReadFile(const std::string& file);
    static Model ReadBinary(const std::vector<unsigned char>& bytes, const std::string& file);
    // glTF JSON; external buffers are read from baseDir and never from outside it.
    static Model ReadText(const std::string& text, const std::string& file,
                          const std::string& baseDir);

    // Contents
    const std::string& file() const { return file_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }  // the displayed scene's top nodes
    const std::vector<MeshPart>& meshes() const { return meshes_; }

    // Scene objects
    // Makes the root nodes (with their subtrees) children of root, each with a MeshFilter and
    // MeshRenderer where it has a mesh. Fits ObjectTemplate::Builder.
    void Build(SceneObject& root) const;
    // A fresh object named after the file (without folder or extension), built as above.
    SceneObject* Instantiate(SceneObject* parent = nullptr) const;

  private:
    friend class GltfReader;
    std::string file_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::vector<MeshPart> meshes_;
};

// The sRGB transfer function, per channel (alpha untouched).
Color LinearToDisplay(Color linear);
Color DisplayToLinear(Color display);

}  // namespace trephine
