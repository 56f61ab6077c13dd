// The poster's anatomy: for each picture of the poster, its model in three views made on the
// scanned head (Models/Anatomy/Head): the anatomy with its names, the same anatomy as a plain 3D
// mesh, and the veins overlay (the dural sinuses and the main cortical veins drawn over a
// see-through head). The veins are tubes laid along their anatomical courses on the scanned
// skull's inner table and the cortex below it.
//
// Head space as everywhere in the models: metres, origin at the centre of the cranium, y up, the
// face along +z, the patient's right at +x.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/scene/object.h"

namespace trephine::models {

// The poster's pictures, each the name of its reference image and of its model.
struct PosterPicture {
    const char* image;  // "Poster_SkullBase"
    const char* title;  // what the picture shows, for the screen
    // How the model rises from its picture: seen from above (the skull base, looked into from
    // over the vertex), or standing with its face turned this many degrees from the viewer
    // towards the viewer's left (90: the right side faces the viewer).
    bool fromAbove = false;
    float turn = 0;
    float scale = 1;  // small structures (the ventricles) are shown larger than life
};
const std::vector<PosterPicture>& PosterPictures();

// The three views of one picture's model, made under `parent` (head space).
struct PosterViews {
    SceneObject* labels = nullptr;   // "LabelView": the anatomy with WorldLabels on it
    SceneObject* mesh = nullptr;     // "MeshView": the anatomy alone
    SceneObject* overlay = nullptr;  // "OverlayView": the veins over the see-through head
};
// Every view is made even when the head model cannot be read (the error is logged once); they
// then hold the labels and the veins on the modelled skull only.
PosterViews BuildPosterViews(SceneObject* parent, const std::string& image);

// The dural sinuses (superior and inferior sagittal, straight, confluence, transverse, sigmoid,
// superior petrosal, cavernous) and the main cortical veins (superficial middle cerebral,
// Trolard, Labbé, bridging veins) as vertex-coloured tubes.
std::shared_ptr<Mesh> DuralSinusesMesh();
std::shared_ptr<Mesh> CorticalVeinsMesh();

}  // namespace trephine::models
