#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/app/test_driver.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/shell/base/button_selection.h"
#include "game/shell/base/button_util.h"
#include "game/shell/base/disable_animation.h"
#include "game/shell/loading.h"

namespace game {
namespace {

TEST(ButtonSelection, SelectedTabsShowDarkTextOnWhiteAndOthersTheReverse) {
    engine::TestDriver driver;
    ButtonSelection *selected = nullptr, *other = nullptr;
    engine::Text *selectedLabel = nullptr, *otherLabel = nullptr;
    engine::Image *selectedImage = nullptr, *otherImage = nullptr;
    driver.LoadScene("s", [&](engine::Scene& s) {
        for (bool select : {true, false}) {
            engine::GameObject& tab = s.CreateObject(select ? "tabA" : "tabB");
            tab.AddComponent<engine::RectTransform>();
            auto& image = tab.AddComponent<engine::Image>();
            engine::GameObject& label = tab.CreateChild("label");
            label.AddComponent<engine::RectTransform>();
            auto& text = label.AddComponent<engine::Text>();
            auto& b = tab.AddComponent<ButtonSelection>();
            b.select = select;
            (select ? selected : other) = &b;
            (select ? selectedLabel : otherLabel) = &text;
            (select ? selectedImage : otherImage) = &image;
        }
    });
    driver.Frames(1);
    EXPECT_EQ(selectedLabel->color, ButtonSelection::textSelected);
    EXPECT_EQ(selectedImage->color, ButtonSelection::textDeselected);
    EXPECT_EQ(otherLabel->color, ButtonSelection::textDeselected);
    EXPECT_EQ(otherImage->color, ButtonSelection::textSelected);
    EXPECT_EQ(ButtonSelection::textSelected, engine::Color(0.023529412f, 0.2f, 0.29803923f, 1));
    other->SelectB();
    selected->DeselectB();
    EXPECT_EQ(otherLabel->color, ButtonSelection::textSelected);
    EXPECT_EQ(selectedImage->color, ButtonSelection::textSelected);
}

TEST(ButtonUtil, LocksTheButtonAndGreysItsImageEachAlone) {
    engine::TestDriver driver;
    engine::Button* button = nullptr;
    engine::Image* image = nullptr;
    driver.LoadScene("s", [&](engine::Scene& s) {
        engine::GameObject& o = s.CreateObject("registroBtn");
        o.AddComponent<engine::RectTransform>();
        image = &o.AddComponent<engine::Image>();
        button = &o.AddComponent<engine::Button>();
    });
    ButtonUtil::VisuallyEnableButton(button, image, false);
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(button->Enabled());
    EXPECT_EQ(image->color, engine::Color(0.5f, 0.5f, 0.5f, 0.2f));
    EXPECT_NE(driver.Click("registroBtn").error, "") << "a locked button takes no click";
    const engine::Color fb = engine::Color::FromBytes(71, 89, 147);
    ButtonUtil::VisuallyEnableButton(nullptr, image, true, fb);
    EXPECT_EQ(image->color, fb) << "an absent button still recolours the image";
    ButtonUtil::VisuallyEnableButton(button, nullptr, true);
    EXPECT_TRUE(button->interactable) << "an absent image still sets the button";
    EXPECT_EQ(driver.Click("registroBtn").error, "");
}

TEST(DisableAnimation, ShowsTheObjectWithItsAnimatorOff) {
    engine::TestDriver driver;
    engine::GameObject* o = nullptr;
    engine::Animator* anim = nullptr;
    driver.LoadScene("s", [&](engine::Scene& s) {
        o = &s.CreateObject("arbol");
        anim = &o->AddComponent<engine::Animator>();
        o->AddComponent<DisableAnimation>();
    });
    driver.Frames(1);
    EXPECT_FALSE(anim->Enabled());
    anim->SetEnabled(true);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_FALSE(anim->Enabled());
}

// The loading scene's timing, measured on the groups and the jingle.
TEST(Loading, ShowsTheGroupsInStepWithTheLogoThenPlaysTheJingle) {
    struct Case {
        int groups;
        float logo;  // L
        float firstGroupAt;
    };
    // L = 2, T = 0.5, d = 0.25: the first group at L − (T + d (n − 1)); negative means at once
    for (Case c : {Case{1, 2.0f, 1.5f}, Case{3, 2.0f, 1.0f}, Case{3, 0.5f, 0.0f}}) {
        EXPECT_FLOAT_EQ(std::max(0.0f, Loading::FirstGroupDelay(c.logo, c.groups, 0.25f, 0.5f)),
                        c.firstGroupAt);
        engine::TestDriver driver;
        std::vector<engine::GameObject*> groups;
        engine::AudioSource* jingle = nullptr;
        driver.LoadScene("loading", [&](engine::Scene& s) {
            engine::GameObject& root = s.CreateObject("loading");
            auto clip = std::make_shared<engine::AnimationClip>();
            clip->length = c.logo;
            auto controller = std::make_shared<engine::AnimatorController>();
            controller->states.push_back({"logo", clip, 1.0f, ""});
            engine::GameObject& logo = root.CreateChild("logo");
            auto& anim = logo.AddComponent<engine::Animator>();
            anim.controller = controller;
            auto& loading = root.AddComponent<Loading>();
            loading.logoAnim = &anim;
            loading.delaysGruposAnim = 0.25f;
            loading.duracionAnimArbol = 0.5f;
            for (int g = 0; g < c.groups; ++g) {
                engine::GameObject& group = root.CreateChild("grupo" + std::to_string(g));
                group.SetActive(false);
                groups.push_back(&group);
                loading.gruposAnim.push_back(&group);
            }
            jingle = &root.CreateChild("loadedSound").AddComponent<engine::AudioSource>();
            jingle->clip = engine::AudioClip::Silent("jingle", 1.0f);
            loading.loadedSound = jingle;
        });
        const double start = driver.runtime().GameTime();
        ASSERT_TRUE(driver.RunUntil([&] { return groups[0]->ActiveSelf(); }, 10));
        EXPECT_NEAR(driver.runtime().GameTime() - start, c.firstGroupAt, 0.05) << c.groups;
        ASSERT_TRUE(driver.RunUntil([&] { return jingle->IsPlaying(); }, 10));
        // the jingle starts d after the logo ends; a first wait that was negative (cut to
        // nothing) pushes everything after it later by as much
        const float first = Loading::FirstGroupDelay(c.logo, c.groups, 0.25f, 0.5f);
        EXPECT_NEAR(driver.runtime().GameTime() - start, c.logo + 0.25f - std::min(0.0f, first),
                    0.05);
        for (engine::GameObject* g : groups)
            EXPECT_TRUE(g->ActiveSelf());
        // no package loader was set up: after the jingle the loading screen stays
        driver.RunFor(2);
        EXPECT_TRUE(driver.IsShown("loading"));
    }
}

}  // namespace
}  // namespace game
