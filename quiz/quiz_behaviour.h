// The question panel: the question's picture and text, four answer buttons whose places are
// reshuffled for every question, and the confirm and next buttons. It reports presses; the
// question flow, the answer check and the feedback colours belong to Quiz_Controller.
#pragma once
#include <vector>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/scene.h"
#include "quiz/quiz.h"

namespace trephine {

class Button;
class Image;
class RectTransform;
class Text;

class QuizBehaviour : public Component {
  public:
    // One layout slot: a rectangle's minimum and maximum anchors in the answers' area.
    struct AnchorSlot {
        Vector2 _minAnchor, _maxAnchor;
    };
    struct QuizButton {
        Button* component = nullptr;
        Text* textComponent = nullptr;
        RectTransform* rectTransform = nullptr;
        AnchorSlot slot;
        Image* image = nullptr;
        Quiz::Solution answer = Quiz::Solution::Null;  // the answer the button stands for
        bool debug = false;

        void GetImageComponent();  // image from the button's object
        void GetRectTransform();   // rectTransform from the button's object
    };
    struct UIButton {
        Button* component = nullptr;
        Text* textComponent = nullptr;
    };

    // Scene data
    Image* image = nullptr;  // the question's picture
    Text* questionText = nullptr;
    Color _colorBase, _colorSelected, _colorCorrect, _colorWrong;
    std::vector<QuizButton> buttons;  // in the order that receives answers A, B, C, D
    UIButton button_Confirm, button_Next;

    // Run time
    std::vector<AnchorSlot> buttonRTBase, buttonRTShuffle;
    QuizButton* buttonSelected = nullptr;  // the answer pressed last

    Event<const QuizButton&> OnButtonPressed;
    Event<const QuizButton&, Quiz::Solution> OnConfirmSelected;
    Event<> OnNextSelected;

    Text* QuestionText() const { return questionText; }
    Color ColorBase() const { return _colorBase; }
    Color ColorSelected() const { return _colorSelected; }
    Color ColorCorrect() const { return _colorCorrect; }
    Color ColorWrong() const { return _colorWrong; }

    void Awake() override;
    void Start() override;

    void AddListenerToButton();
    void SetButtonInteractable(bool value);
    void SetConfirmInteractable(bool isInteractable);
    void ShuffleButtonsPosition();
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        TimeSeededShuffle(list);
    }

  private:
    void ConfirmPressed();
    void NextPressed();
    SubscriptionSet subs_;
};

}  // namespace trephine
