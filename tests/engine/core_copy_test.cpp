#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace {

// Something with its own state ahead of the component part, so a handle's target does not sit at
// the start of the object.
struct Glow {
    virtual ~Glow() = default;
    float brightness = 1.0f;
};
class Lamp : public Glow, public engine::Component {};

// Blinks every frame. Like the game's components it may restart its routine on every enable,
// stopping the one its handle names first.
class Blinker : public engine::Component {
  public:
    bool restartOnEnable = false;
    engine::RoutineHandle blink;
    int ticks = 0;
    engine::Ref<engine::Object> lamp;       // a registered field
    std::vector<engine::Ref<Lamp>> lamps;   // filled at run time, like a pool
    engine::Ref<engine::Object> elsewhere;  // outside the copied tree
    struct Pair {
        engine::Ref<engine::Object> first, second;
    } pair;  // handles inside a plain member

    void Restart() {
        StopRoutine(blink);
        blink = StartRoutine(Blink());
    }
    void OnEnable() override {
        if (restartOnEnable) Restart();
    }
    engine::Routine Blink() {
        for (;;) {
            co_await engine::WaitFrame{};
            ++ticks;
        }
    }
};

// Its copy constructor goes through a temporary handle that is gone before the tree is remapped.
class ViaTemporary : public engine::Component {
  public:
    engine::Ref<engine::Object> target;
    ViaTemporary() = default;
    ViaTemporary(const ViaTemporary& other) : Component(other) {
        const engine::Ref<engine::Object> temporary = other.target;
        target = temporary;
    }
};

const engine::Registration<Lamp> kLamp("TestCopyLamp");
const engine::Registration<Blinker> kBlinker("TestCopyBlinker",
                                             [](auto& t) { t.Field("lamp", &Blinker::lamp); });
const engine::Registration<ViaTemporary> kViaTemporary("TestCopyViaTemporary");

class CoreCopy : public ::testing::Test {
  protected:
    // A live lantern with two lamps below it and a blinker on it that is already running.
    Blinker& MakeRunningLantern(bool restartOnEnable) {
        engine::Object& lantern = engine.CreateObject("lantern");
        auto& blinker = lantern.AddComponent<Blinker>();
        blinker.restartOnEnable = restartOnEnable;
        for (const char* name : {"lamp1", "lamp2"})
            blinker.lamps.emplace_back(&lantern.AddChild(name).AddComponent<Lamp>());
        blinker.lamp = lantern.children()[0].get();
        blinker.pair = {lantern.children()[0].get(), lantern.children()[1].get()};
        blinker.elsewhere = &engine.CreateObject("street");
        blinker.Restart();
        engine.RunFrame();
        engine.RunFrame();
        return blinker;
    }
    engine::Engine engine;
};

TEST_F(CoreCopy, ACopyOfARunningObjectNeverTouchesTheOriginalsRoutine) {
    for (const bool restartOnEnable : {false, true}) {
        SCOPED_TRACE(restartOnEnable ? "the copy restarts its routine when enabled"
                                     : "the copy starts no routine of its own");
        Blinker& original = MakeRunningLantern(restartOnEnable);
        ASSERT_TRUE(original.blink.running());
        const int ticksBefore = original.ticks;

        Blinker& copy = *engine.Instantiate(original.object()).GetComponent<Blinker>();
        EXPECT_TRUE(original.blink.running());  // the copy's enable stopped nothing of the original
        EXPECT_EQ(copy.blink.running(), restartOnEnable);
        if (restartOnEnable) {
            EXPECT_NE(copy.blink.record().lock(), original.blink.record().lock());
        }

        copy.StopRoutine(copy.blink);
        EXPECT_FALSE(copy.blink.running());
        EXPECT_TRUE(original.blink.running());
        engine.RunFrame();
        EXPECT_EQ(original.ticks, ticksBefore + 1);
        EXPECT_EQ(copy.ticks, ticksBefore);  // copied count, no routine of its own now

        engine.Destroy(original.object());
        engine.Destroy(copy.object());
        engine.Destroy(*engine.scene().FindRoot("street"));
        engine.RunFrame();
    }
}

TEST_F(CoreCopy, EveryHandleInsideTheCopiedTreeNamesTheCopy) {
    Blinker& original = MakeRunningLantern(false);
    engine::Object& copyObject = engine.Instantiate(original.object());
    Blinker& copy = *copyObject.GetComponent<Blinker>();
    engine::Object* lamp1 = copyObject.FindChild("lamp1");
    engine::Object* lamp2 = copyObject.FindChild("lamp2");
    ASSERT_TRUE(lamp1 && lamp2);

    EXPECT_EQ(copy.lamp.Get(), lamp1);
    ASSERT_EQ(copy.lamps.size(), 2u);
    EXPECT_EQ(copy.lamps[0].Get(), lamp1->GetComponent<Lamp>());
    EXPECT_EQ(copy.lamps[1].Get(), lamp2->GetComponent<Lamp>());
    EXPECT_EQ(copy.lamps[1]->brightness, 1.0f);
    EXPECT_EQ(copy.pair.first.Get(), lamp1);
    EXPECT_EQ(copy.pair.second.Get(), lamp2);
    EXPECT_EQ(copy.elsewhere.Get(), engine.scene().FindRoot("street"));  // outside: kept

    // The original still names its own parts.
    EXPECT_EQ(original.lamps[0].Get(), original.object().FindChild("lamp1")->GetComponent<Lamp>());
    EXPECT_EQ(original.pair.second.Get(), original.object().FindChild("lamp2"));
}

TEST_F(CoreCopy, AHandleMadeThroughATemporaryIsRemappedToo) {
    engine::Object& holder = engine.CreateObject("holder");
    engine::Object& inside = holder.AddChild("inside");
    holder.AddComponent<ViaTemporary>().target = &inside;
    engine::Object& copy = engine.Instantiate(holder);
    EXPECT_EQ(copy.GetComponent<ViaTemporary>()->target.Get(), copy.FindChild("inside"));
}

}  // namespace
