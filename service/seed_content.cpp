// Seed content of the local web service.
#include "service/seed_content.h"

namespace trephine::service {

// Holds the built-in news, banners, preferences and modules as fixed tables, one function for
// each. A table is built on the first call of its function, which C++ makes safe even when several
// threads call at once, and later calls return a reference to the same constant list. The
// functions share no state and may be called in any order. Entries are plain texts told apart by
// position alone, so two swapped texts would still compile and show up in the wrong place.
const std::vector<ContentItem>& SeedNews() {
    static const std::vector<ContentItem> items = {
        {"Pterional approach: new step-by-step module",
         "The craniotomy module now walks through the pterional approach from head positioning to "
         "dural closure, with the sphenoid ridge drilling shown at every time marker.",
         "/media/news/pterional.png", "Craniotomy",
         "https://www.trephine-training.example/news/pterional-module/"},
        {"Live webinar: clipping of middle cerebral artery aneurysms",
         "Join our faculty for a case-based discussion of MCA bifurcation aneurysms: choice of "
         "approach, proximal control and clip configuration.",
         "/media/news/mca-webinar.png", "Vascular",
         "https://www.trephine-training.example/events/mca-aneurysm-webinar/"},
        {"Endoscopic endonasal anatomy refresher",
         "A new mental-training sequence reviews the sellar floor, the optico-carotid recesses and "
         "the clival recess before the transsphenoidal endoscope step.",
         "/media/news/endonasal.png", "Skull base",
         "https://www.trephine-training.example/news/endonasal-anatomy/"},
        {"Hands-on course: retrosigmoid approach",
         "Two-day cadaver course on the retrosigmoid craniotomy: asterion landmarks, sinus "
         "exposure and cerebellopontine angle dissection. Places are limited.",
         "/media/news/retrosigmoid-course.png", "Courses",
         "https://www.trephine-training.example/courses/retrosigmoid/"},
        {"Quiz update: 40 new radiology questions",
         "The revision quiz adds CT and MR questions on skull base anatomy, hydrocephalus and "
         "vascular malformations.",
         "/media/news/quiz-radiology.png", "Quiz",
         "https://www.trephine-training.example/news/quiz-radiology-update/"},
    };
    return items;
}

// Banners use the same item type as the news, with the texts in the same order: title,
// description, picture path, label, link. A change to the fields of that type therefore touches
// both tables.
const std::vector<ContentItem>& SeedBanners() {
    static const std::vector<ContentItem> items = {
        {"Training box AR",
         "Scan the marker on your training box to place the skull model on your desk.",
         "/media/banners/box-ar.png", "AR", "https://www.trephine-training.example/training-box/"},
        {"Suture pad practice",
         "Track the suture pad and follow the guided dural closure with interrupted stitches.",
         "/media/banners/sutures.png", "AR", "https://www.trephine-training.example/suture-pad/"},
        {"Residents' programme 2027",
         "Structured curriculum for neurosurgical residents: modules, quizzes and mentored cases.",
         "/media/banners/residents.png", "Education",
         "https://www.trephine-training.example/residents-programme/"},
    };
    return items;
}

// Each entry pairs a lower-case key with the wording for people. The keys differ from one another,
// and a new entry needs one not yet in the list.
const std::vector<PreferenceItem>& SeedPreferences() {
    static const std::vector<PreferenceItem> items = {
        {"vascular", "Cerebrovascular neurosurgery"},
        {"neuro_oncology", "Neuro-oncology"},
        {"skull_base", "Skull base surgery"},
        {"endoscopy", "Neuroendoscopy"},
        {"functional", "Functional and epilepsy surgery"},
        {"pediatric", "Paediatric neurosurgery"},
        {"spine", "Spine surgery"},
        {"trauma", "Neurotrauma"},
    };
    return items;
}

// Seven texts make up an entry: key, short title, kind ("3D", "AR" or "Quiz"), group, long title,
// picture path and link. The path is written out and not built from the key, since the two can
// differ: the key "box_ar" has an underscore, its picture "box-ar.png" a hyphen.
const std::vector<ModuleItem>& SeedModules() {
    static const std::vector<ModuleItem> items = {
        {"craniotomy", "Craniotomy", "3D", "Cranial", "Craniotomies: from positioning to closure",
         "/media/modules/craniotomy.png",
         "https://www.trephine-training.example/modules/craniotomy/"},
        {"aneurysm", "Vascular", "AR", "Cranial", "Aneurysm: cases and approaches",
         "/media/modules/aneurysm.png", "https://www.trephine-training.example/modules/aneurysm/"},
        {"transsphenoidal", "Skull base", "3D", "Endoscopic", "Transsphenoidal endoscopic approach",
         "/media/modules/transsphenoidal.png",
         "https://www.trephine-training.example/modules/transsphenoidal/"},
        {"box_ar", "Training box", "AR", "Cranial", "Training box: burr holes and flaps",
         "/media/modules/box-ar.png", "https://www.trephine-training.example/modules/box-ar/"},
        {"sutures", "Closure", "AR", "Cranial", "Dural and skin sutures",
         "/media/modules/sutures.png", "https://www.trephine-training.example/modules/sutures/"},
        {"quiz", "Revision", "Quiz", "General", "Neurosurgery revision quiz",
         "/media/modules/quiz.png", "https://www.trephine-training.example/modules/quiz/"},
    };
    // The reference stays valid until the statics are destroyed at program exit, so a caller may
    // keep it without copying; the list is const, so a caller that wants to change entries needs
    // its own copy.
    return items;
}

}  // namespace trephine::service
