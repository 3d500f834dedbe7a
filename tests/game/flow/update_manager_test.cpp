/*
 * Checks the manager that steps registered members once per engine frame, the enemy set before the
 * arrow set. Stepper components write their names to a shared log, and can also throw or run a
 * callback in the middle of a step. A test arranges members, runs frames and compares the log.
 * Much of the weight lies on changes made to the enemy set while it is being walked, and on
 * members that are destroyed without being deregistered.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "game/flow/update_manager.h"

namespace {

// The log is shared by the steppers of all tests, so SetUp clears it, and a test clears it again
// before a frame it wants to see alone.
std::vector<std::string> gSteps;

class Stepper : public engine::Component, public game::IBatchUpdate {
  public:
    std::string name;
    bool fail = false;
    std::function<void()> during;  // runs inside the step, once
    void BatchUpdate() override {
        // The name is logged first, so a step that throws still appears in the log.
        gSteps.push_back(name);
        // The callback is moved into a local before it is called. It therefore runs once, however
        // often the stepper is stepped, and its captures stay alive during the call.
        if (auto f = std::exchange(during, nullptr)) f();
        if (fail) throw std::runtime_error("step failed");
    }
};

class UpdateManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gSteps.clear();
        manager = &engine.CreateObject("updates").AddComponent<game::UpdateManager>();
    }
    Stepper& Make(const std::string& name) {
        auto& s = engine.CreateObject(name).AddComponent<Stepper>();
        s.name = name;
        return s;
    }
    // The engine owns the objects and components, so the manager pointer and the references from
    // Make are borrowed from it.
    engine::Engine engine;
    game::UpdateManager* manager = nullptr;
};

TEST_F(UpdateManagerTest, EnemiesAreSteppedBeforeProjectilesOncePerFrame) {
    // The arrow is made and registered first, so the expected order can come only from the two
    // sets and not from the order of registration.
    auto& arrow = Make("arrow");
    auto& enemy = Make("enemy");
    manager->RegisterArrowSlicedUpdate(&arrow);
    manager->RegisterSlicedUpdate(&enemy);
    // Registering a member again must not add a second step.
    manager->RegisterSlicedUpdate(&enemy);
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"enemy", "arrow"}));
    manager->DeregisterSlicedUpdate(&enemy);
    manager->DeregisterSlicedUpdate(&arrow);  // not a member of the enemy set: nothing changes
    gSteps.clear();
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"arrow"}));
}

TEST_F(UpdateManagerTest, AFailureEndsTheFramesPassAndTheNextFrameRunsAgain) {
    auto& enemy = Make("enemy");
    auto& arrow = Make("arrow");
    enemy.fail = true;
    manager->RegisterSlicedUpdate(&enemy);
    manager->RegisterArrowSlicedUpdate(&arrow);
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"enemy"}));
    // The engine catches what a step throws and counts it, so RunFrame itself returns normally.
    EXPECT_EQ(engine.failureCount(), 1u);
    enemy.fail = false;
    gSteps.clear();
    engine.RunFrame();
    EXPECT_EQ(gSteps, (std::vector<std::string>{"enemy", "arrow"}));
}

TEST_F(UpdateManagerTest, ADestroyedMemberIsDroppedNotCalled) {
    auto& enemy = Make("enemy");
    manager->RegisterSlicedUpdate(&enemy);
    // The member is not deregistered, so the manager itself has to notice that it is gone.
    engine.Destroy(enemy.object());
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_TRUE(gSteps.empty());
    EXPECT_EQ(manager->enemyCount(), 0u);
}

TEST_F(UpdateManagerTest, WakingEmptiesBothSetsAndRegistersTheInstance) {
    manager->RegisterSlicedUpdate(&Make("e"));
    auto& second = engine.CreateObject("updates2").AddComponent<game::UpdateManager>();
    EXPECT_EQ(game::UpdateManager::instance(), &second);
    EXPECT_EQ(second.enemyCount(), 0u);
    engine.Destroy(second.object());
    // The first manager is still alive, but destroying the second leaves no instance and does not
    // bring the first one back.
    EXPECT_EQ(game::UpdateManager::instance(), nullptr);
}

using Steps = std::vector<std::string>;

// Changes made to the enemy set from inside a step: everyone present when the pass began is
// stepped once, in order, unless removed before their turn.
TEST_F(UpdateManagerTest, ChangesDuringThePassKeepEveryOtherMemberStepped) {
    struct Case {
        const char* what;
        std::function<void(game::UpdateManager&, std::vector<Stepper*>&,
                           std::function<Stepper&(const std::string&)>)>
            arrange;
        Steps firstFrame;
        Steps secondFrame;
    };
    const Case cases[] = {
        {"the first member deregisters itself",
         [](game::UpdateManager& m, std::vector<Stepper*>& s, auto) {
             // If removal closed the gap at once, b would move into the slot just stepped and be
             // passed over.
             s[0]->during = [&m, a = s[0]] { m.DeregisterSlicedUpdate(a); };
         },
         {"a", "b", "c", "d"},
         {"b", "c", "d"}},
        {"a middle member deregisters itself",
         [](game::UpdateManager& m, std::vector<Stepper*>& s, auto) {
             s[1]->during = [&m, b = s[1]] { m.DeregisterSlicedUpdate(b); };
         },
         {"a", "b", "c", "d"},
         {"a", "c", "d"}},
        {"a member deregisters one already stepped",
         [](game::UpdateManager& m, std::vector<Stepper*>& s, auto) {
             // The same danger for a removal behind the current place: d would slide from slot 3
             // to slot 2, and the walk would go on at 3. The log must still show d.
             s[2]->during = [&m, a = s[0]] { m.DeregisterSlicedUpdate(a); };
         },
         {"a", "b", "c", "d"},
         {"b", "c", "d"}},
        {"a member deregisters one still to come",
         [](game::UpdateManager& m, std::vector<Stepper*>& s, auto) {
             // The removed member's turn has not come yet, so c is missing from the first frame
             // already.
             s[0]->during = [&m, c = s[2]] { m.DeregisterSlicedUpdate(c); };
         },
         {"a", "b", "d"},
         {"a", "b", "d"}},
        {"a member dies and is destroyed inside its step",
         [](game::UpdateManager&, std::vector<Stepper*>& s, auto) {
             // Destroying does not free the object until the end of the frame, so the rest of the
             // step may still read its members.
             s[0]->during = [a = s[0]] { a->engine().Destroy(a->object()); };
         },
         {"a", "b", "c", "d"},
         {"b", "c", "d"}},
        {"a member leaves and comes back in one step",
         [](game::UpdateManager& m, std::vector<Stepper*>& s, auto) {
             // Coming back must neither give b a second step in this pass nor cost it its place
             // between a and c.
             s[1]->during = [&m, b = s[1]] {
                 m.DeregisterSlicedUpdate(b);
                 m.RegisterSlicedUpdate(b);
             };
         },
         {"a", "b", "c", "d"},
         {"a", "b", "c", "d"}},
        {"a member registers a new one, stepped in the same pass",
         [](game::UpdateManager& m, std::vector<Stepper*>& s, auto make) {
             // The set grows while it is being walked, and the pass must reach the new last
             // member.
             s[1]->during = [&m, make] { m.RegisterSlicedUpdate(&make("e")); };
         },
         {"a", "b", "c", "d", "e"},
         {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The steppers of earlier rows still exist in the engine. Without this they would stay
        // registered and be logged as well.
        manager->clearList();
        std::vector<Stepper*> members;
        for (const char* name : {"a", "b", "c", "d"}) {
            members.push_back(&Make(name));
            manager->RegisterSlicedUpdate(members.back());
        }
        c.arrange(*manager, members, [this](const std::string& name) -> Stepper& { return Make(name); });
        gSteps.clear();
        engine.RunFrame();
        EXPECT_EQ(gSteps, c.firstFrame);
        // The count is read between the two frames, so removals must be settled by the end of the
        // pass in which they were made.
        EXPECT_EQ(manager->enemyCount(), c.secondFrame.size());
        gSteps.clear();
        engine.RunFrame();
        EXPECT_EQ(gSteps, c.secondFrame);
    }
}

TEST_F(UpdateManagerTest, AFailureAfterARemovalStillLeavesTheSetWhole) {
    auto& a = Make("a");
    auto& b = Make("b");
    auto& c = Make("c");
    for (Stepper* s : {&a, &b, &c}) manager->RegisterSlicedUpdate(s);
    a.during = [&] { manager->DeregisterSlicedUpdate(&a); };
    // The pass now ends by an exception while a's removal is still fresh. The next frame must show
    // that a is gone and that c, which was not reached, is still a member.
    b.fail = true;
    engine.RunFrame();
    EXPECT_EQ(gSteps, (Steps{"a", "b"}));
    b.fail = false;
    gSteps.clear();
    engine.RunFrame();
    EXPECT_EQ(gSteps, (Steps{"b", "c"}));
    EXPECT_EQ(manager->enemyCount(), 2u);
}

// A member destroyed after the pass is freed at the end of the frame; a new member may be made in
// its memory and must then be stepped, not mistaken for the dead one.
TEST_F(UpdateManagerTest, AMemberMadeWhereADestroyedOneWasIsStepped) {
    struct LateDestroyer : engine::Component {
        engine::Object* target = nullptr;
        void LateFrame() override {
            // The exchange clears the target first, so it is destroyed in one frame only.
            if (target) engine().Destroy(*std::exchange(target, nullptr));
        }
    };
    auto& old = Make("old");
    manager->RegisterSlicedUpdate(&old);
    engine.CreateObject("destroyer").AddComponent<LateDestroyer>().target = &old.object();
    // The address is kept only to be compared later, since the object behind it will be gone.
    const void* oldAddress = &old;
    engine.RunFrame();  // stepped, then destroyed in the late frame and freed
    auto& fresh = Make("fresh");
    // Whether memory is reused is up to the allocator. Without reuse the case does not arise, so
    // the test is skipped and not failed.
    if (static_cast<const void*>(&fresh) != oldAddress)
        GTEST_SKIP() << "the allocator did not reuse the memory";
    manager->RegisterSlicedUpdate(&fresh);
    gSteps.clear();
    engine.RunFrame();
    EXPECT_EQ(gSteps, (Steps{"fresh"}));
}

}  // namespace
