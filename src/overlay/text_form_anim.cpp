// TtextForm: starting, ending and stepping label animations.
#include <algorithm>

#include "common/json.h"
#include "overlay/text_form.h"

namespace zindo::overlay {

// The limit counts every listed animation, ended or not, so ended ones are dropped first; if
// kMaxAnimations still remain, the refusal is logged only once until AnimationTick finds the list
// empty and resets refusedLogged_.
void TtextForm::StartAnimation(TFontObject& label, const common::JsonValue& obj) {
    if (AniList.size() >= kMaxAnimations) {
        // Ended ones would go at the next tick anyway; make room now.
        std::erase_if(AniList, [](const std::unique_ptr<TAniObject>& a) { return a->ended(); });
        if (AniList.size() >= kMaxAnimations) {
            if (!refusedLogged_)
                qInfo("overlay: animation on %s not started: %zu animations run already", qUtf8Printable(label.cName),
                      AniList.size());
            refusedLogged_ = true;
            return;
        }
    }
    // The animation is set up on the label before it joins AniList; turning on the tick and
    // marking the frame lets the next paint tick step and compose it.
    auto ani = std::make_unique<TAniObject>(*this);
    ani->AniStart(label, obj);
    AniList.push_back(std::move(ani));
    AniTimerEnabled = true;
    MarkFrameDirty();
}

void TtextForm::ClearAnis(const QString& lblName) {
    if (AniList.empty()) return;
    if (!lblName.isEmpty()) {
        const QString name = lblName.toUpper();
        // Matches are ended newest first but stay listed; AnimationTick erases them at its next
        // step. The name is upper-cased before it is compared with cName.
        for (auto it = AniList.rbegin(); it != AniList.rend(); ++it)
            if ((*it)->aniLabel && (*it)->aniLabel->cName == name) (*it)->AniEnd();
    } else {
        for (auto it = AniList.rbegin(); it != AniList.rend(); ++it) (*it)->AniEnd();
        AniList.clear();
        AniTimerEnabled = false;
    }
    MarkFrameDirty();
}

// Only animations whose LabelBack is this label let go of it through ForgetSource; aniLabel is not
// touched here.
void TtextForm::ForgetLabel(const TFontObject* label) {
    for (auto& ani : AniList)
        if (ani->LabelBack == label) ani->ForgetSource();
}

void TtextForm::AnimationTick() {
    if (!AniTimerEnabled) return;
    // Walking backwards keeps the indexes still to visit valid when entry i is erased; each
    // animation draws one step, and one that ended in that step is removed at once.
    for (size_t i = AniList.size(); i-- > 0;) {
        AniList[i]->AniDraw();
        if (AniList[i]->ended()) AniList.erase(AniList.begin() + static_cast<std::ptrdiff_t>(i));
        if (AniList.empty()) {
            AniTimerEnabled = false;
            refusedLogged_ = false;
            break;
        }
    }
    MarkFrameDirty();
}

}  // namespace zindo::overlay
