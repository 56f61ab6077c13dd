// The aneurysm model a marker shows, as the aneurysm module sees it: the craniotomies that suit
// the aneurysm (each with its area on the head, its bones, its model and its opening animation)
// and the clinical cases (one aneurysm each, with its texts, the point the 3D camera orbits and
// the surface whose material switches between the MR and the angiography look).
//
// Index
//   Paragraph, AneurysmDescription  the case text
//   CraniotomyStruct                one craniotomy offered on the model
//   AneurysmStruct                  one clinical case offered on the model
//   AneurysmReference               the component on the model (an ArReference of type Aneurysm)
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ar/ar_craniotomies.h"
#include "ar/ar_reference.h"

namespace trephine {

class Material;
class Renderer;
class SceneObject;

struct Paragraph {
    std::string title;
    std::string text;
};

struct AneurysmDescription {
    std::string title;
    std::vector<Paragraph> paragraphs;
};

struct CraniotomyStruct {
    std::string name;  // a catalog craniotomy name ("Pterional", "MiniPterional")
    SceneObject* root_Animation = nullptr;  // the animated opening
    SceneObject* bones = nullptr;
    SceneObject* root_Craniotomy = nullptr;  // the craniotomy's model
    SceneObject* target = nullptr;           // shown while this craniotomy is the chosen one
    SceneObject* mask = nullptr;             // its highlighted area on the head
    std::vector<std::shared_ptr<Material>> startingMaterials;
};

struct AneurysmStruct {
    std::string name;      // short case name, also the key of its text in the lesson hint
    std::string fullName;  // long name of the aneurysm
    AneurysmDescription description;
    SceneObject* target = nullptr;  // the case's aneurysm; shown only while the case is chosen
    SceneObject* pivot = nullptr;   // the point the 3D camera orbits
    std::string sprite;             // picture of the case
    Renderer* renderer = nullptr;   // the surface whose material switches look
    std::shared_ptr<Material> angiography;
};

class AneurysmReference : public ArReference, public IArCraniotomies {
  public:
    SceneObject* root_PossibleCraniotomies = nullptr;  // parent of every craniotomy outline
    SceneObject* root_PossibleAneurysm = nullptr;      // parent of the case models
    SceneObject* hybridRotation = nullptr;  // parent of the model in the hybrid (AR) view
    SceneObject* mentalRotation = nullptr;  // parent of the model in the mental (3D) view
    SceneObject* root_toMove = nullptr;     // the part moved between the two parents
    std::vector<CraniotomyStruct> possibleCraniotomies;  // in display order
    std::vector<AneurysmStruct> possibleAneurysm;        // in display order

    AneurysmReference() { thisType = Type::Aneurysm; }

    // Every craniotomy's mask on or off.
    void SetMasks(bool newValue);
    // Only the mask of the craniotomy named `target` (exact); the others keep their state.
    void SetMasks(bool newValue, std::string_view target);

    // The looks: the chosen case's surface in its angiography material (when it has both), or
    // every case's surface in the MR material.
    static void ShowAngiography(AneurysmStruct* chosen);
    void ShowMrLook(const std::shared_ptr<Material>& mr);

    // Lookups by exact name; null when there is none.
    CraniotomyStruct* FindCraniotomy(std::string_view name);
    AneurysmStruct* FindCase(std::string_view name);

    // The craniotomies as the AR timeline and the animation view's material swap read them.
    std::size_t ArCraniotomyCount() const override { return possibleCraniotomies.size(); }
    Parts ArCraniotomy(std::size_t index) const override {
        const CraniotomyStruct& c = possibleCraniotomies.at(index);
        return {c.name, c.root_Animation, c.bones, c.root_Craniotomy, &c.startingMaterials};
    }
};

}  // namespace trephine
