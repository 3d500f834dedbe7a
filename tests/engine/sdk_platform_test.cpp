// The SDK layers' recording backends: what each operation records, on the in-memory recorder and
// on the outbox alike, plus the social SDK's start-up state, the recorder's failures and vibration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "engine/core/object.h"
#include "engine/core/services.h"
#include "engine/sdk/attribution_component.h"
#include "engine/sdk/outbox.h"
#include "engine/sdk/platform.h"

namespace {

namespace fs = std::filesystem;
using engine::PlatformLayers;

// Plays one script of SDK calls through two backends, the in-memory recorder and the outbox, and
// compares what each kept with the literal lines beside the calls. Script builds the steps, the
// fixture lends a temporary folder and a clock fixed at 0.5, and Lines prints the kept records for
// comparison. The other tests leave the script aside and look at the social start-up, calls made
// to fail on request and finding the layers through Services. Vibration keeps its requests on its
// own object, so they are checked there and not in the recorder.
struct Step {
    std::function<void(PlatformLayers&)> call;
    const char* line;  // the record as DumpLines prints it
};

// One of each operation, with the arguments the game sends.
std::vector<Step> Script(engine::Object& host) {
    // These locals are captured by copy, because the steps outlive this function. The host is
    // captured by reference, so the caller must keep it alive while it plays the steps.
    engine::AttributionConfig config("wq3mz8hvcx7a", engine::AttributionEnvironment::Production, true);
    config.logLevel = engine::AttributionLogLevel::Info;
    config.sendInBackground = true;
    engine::AttributionEvent event("level_start");
    // Partner parameters are texts and come back as pairs in the order they were added, with the
    // empty level_name kept as a pair of its own.
    event.AddPartnerParameter("level", "3");
    event.AddPartnerParameter("attemptNum", "2");
    event.AddPartnerParameter("coin", "140");
    event.AddPartnerParameter("level_name", "");
    const engine::Reward reward{"Coins", {{"Coins", "Basic", 140}}};
    return {
        {[](auto& p) { p.social->ActivateApp(); },
         R"({"sdk": "social", "call": "ActivateApp", "args": [], "at": 0.5})"},
        {[](auto& p) {
             // The value 0 is expected as 0.0, while the parameters keep their kinds: level stays
             // the number 3 and result stays a text.
             p.social->LogAppEvent("level_start", 0,
                                   {{"level", 3},
                                    {"result", "level_start"},
                                    {"attemptNum", 2},
                                    {"coin", 140},
                                    {"level_name", "Castle"}});
         },
         R"({"sdk": "social", "call": "LogAppEvent", "args": ["level_start",0.0,)"
         R"({"level":3,"result":"level_start","attemptNum":2,"coin":140,"level_name":"Castle"}], "at": 0.5})"},
        {[](auto& p) { p.analytics->Initialize(); },
         R"({"sdk": "analytics", "call": "Initialize", "args": [], "at": 0.5})"},
        {[](auto& p) {
             // The leading space of " Level_3" and the trailing one of "Coin 140level_name " must
             // come back unchanged; a backend that trims text fails here.
             p.analytics->ProgressionEvent(engine::ProgressionStatus::Fail, " Level_3", "Coin 140level_name ",
                                           "Castle");
         },
         R"({"sdk": "analytics", "call": "ProgressionEvent", "args": ["fail"," Level_3","Coin 140level_name ","Castle"], "at": 0.5})"},
        {[&host](auto& p) { p.attribution->AttachComponent(host); },
         R"({"sdk": "attribution", "call": "AttachComponent", "args": ["Attribution"], "at": 0.5})"},
        {[config](auto& p) { p.attribution->Start(config); },
         R"({"sdk": "attribution", "call": "Start", "args": [{"appToken":"wq3mz8hvcx7a","environment":"production",)"
         R"("allowSuppressLogLevel":true,"logLevel":"info","sendInBackground":true}], "at": 0.5})"},
        {[event](auto& p) { p.attribution->TrackEvent(event); },
         R"({"sdk": "attribution", "call": "TrackEvent", "args": [{"token":"level_start","partnerParameters":)"
         R"([["level","3"],["attemptNum","2"],["coin","140"],["level_name",""]]}], "at": 0.5})"},
        {[](auto& p) { p.publisher->GameStart(); },
         R"({"sdk": "publisher", "call": "GameStart", "args": [], "at": 0.5})"},
        {[](auto& p) { p.publisher->LevelStart(3, 2, 0); },
         R"({"sdk": "publisher", "call": "LevelStart", "args": [3,2,0], "at": 0.5})"},
        {[](auto& p) { p.publisher->LevelFail(-1, 0, 7); },
         R"({"sdk": "publisher", "call": "LevelFail", "args": [-1,0,7], "at": 0.5})"},
        {[reward](auto& p) { p.publisher->LevelComplete(4, 0, 0, reward); },
         R"({"sdk": "publisher", "call": "LevelComplete", "args": [4,0,0,{"name":"Coins","currencies":)"
         R"([{"name":"Coins","type":"Basic","amount":140}]}], "at": 0.5})"},
        {[](auto& p) { p.publisher->ErrorEvent(engine::ErrorEventType::Error, "bad \"quote\"\nline"); },
         R"({"sdk": "publisher", "call": "ErrorEvent", "args": ["error","bad \"quote\"\nline"], "at": 0.5})"},
        {[](auto& p) { p.publisher->HideDebugOverlay(); },
         R"({"sdk": "publisher", "call": "HideDebugOverlay", "args": [], "at": 0.5})"},
    };
}

// Goes through ToLine, so one comparison covers the SDK, the call, its arguments, the time and the
// order of the records.
std::vector<std::string> Lines(const std::vector<engine::OutboxRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(engine::ToLine(r));
    return out;
}

class SdkPlatform : public testing::Test {
  protected:
    SdkPlatform() {
        std::string pattern = (fs::temp_directory_path() / "barrage-sdk-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's, so it needs the string's own
        // writable buffer.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~SdkPlatform() override { fs::remove_all(dir); }
    fs::path dir;
    std::function<double()> clock = [] { return 0.5; };
};

TEST_F(SdkPlatform, EveryOperationRecordsItsArgumentsInOrderOnBothBackends) {
    engine::Object host("Attribution");
    const std::vector<Step> script = Script(host);
    std::vector<std::string> expected;
    for (const Step& s : script) expected.push_back(s.line);

    std::shared_ptr<engine::CallRecorder> recorder;
    PlatformLayers recording = engine::MakeRecordingPlatform(recorder, clock);
    // Both backends play the same steps on the same host, which is why it ends up with two
    // components, one from each AttachComponent.
    for (const Step& s : script) s.call(recording);
    EXPECT_EQ(Lines(recorder->records()), expected);

    auto outbox = engine::Outbox::Open(dir / "outbox.db", clock);
    PlatformLayers durable = engine::MakePlatform(outbox);
    for (const Step& s : script) s.call(durable);
    EXPECT_EQ(Lines(outbox->Read()), expected);
    // Compares the records themselves as well, since two different records could still print as
    // the same line.
    EXPECT_EQ(outbox->Read(), recorder->records());

    // Both backends put the SDK's component on the host.
    EXPECT_EQ(host.GetComponents<engine::AttributionSdkComponent>().size(), 2u);
}

TEST_F(SdkPlatform, SocialSdkIsInitialisedOnceInitializeCompletes) {
    std::shared_ptr<engine::CallRecorder> recorder;
    PlatformLayers p = engine::MakeRecordingPlatform(recorder);
    EXPECT_FALSE(p.social->IsInitialized());
    bool completed = false;
    // The callback must run before Initialize returns, as the test checks the flag without
    // waiting. The call must also be recorded before its callback runs, or ActivateApp would come
    // first in the list below.
    p.social->Initialize([&] {
        completed = true;
        p.social->ActivateApp();
    });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(p.social->IsInitialized());
    // Asking IsInitialized is recorded like any other call, so the questions before and after the
    // start both appear.
    EXPECT_EQ(recorder->CallNames(),
              (std::vector<std::string>{"social.IsInitialized", "social.Initialize", "social.ActivateApp",
                                        "social.IsInitialized"}));
    p.social->Initialize({});  // no callback is fine
}

TEST_F(SdkPlatform, RecorderFailsTheChosenCallWithoutRecordingIt) {
    std::shared_ptr<engine::CallRecorder> recorder;
    PlatformLayers p = engine::MakeRecordingPlatform(recorder);
    // The failure is tied to the SDK and the call together: Start on the same SDK still goes
    // through.
    recorder->FailOn("attribution", "TrackEvent", "attribution down");
    p.attribution->Start({"t", engine::AttributionEnvironment::Sandbox, false});
    try {
        p.attribution->TrackEvent(engine::AttributionEvent("game_over"));
        // Reached only if TrackEvent returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "TrackEvent did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "attribution down");
    }
    // One SDK's failure must not stop another from recording, and the failed TrackEvent must leave
    // no entry between the two.
    p.publisher->LevelFail(1, 0, 0);
    EXPECT_EQ(recorder->CallNames(), (std::vector<std::string>{"attribution.Start", "publisher.LevelFail"}));
    EXPECT_EQ(recorder->Of("publisher").size(), 1u);
    recorder->ClearFailures();
    p.attribution->TrackEvent(engine::AttributionEvent("game_over"));
    // Start and the second TrackEvent make two; a record of the failed attempt would make three.
    EXPECT_EQ(recorder->Of("attribution").size(), 2u);
}

TEST_F(SdkPlatform, VibrationKeepsEveryRequestAndDrivesTheDevice) {
    engine::Vibration vibration;
    // No device is set yet, so this request is kept but drives nothing.
    vibration.Vibrate(8);
    std::vector<int> device;
    vibration.SetDevice([&](int ms) { device.push_back(ms); });
    vibration.Vibrate(10);
    // A negative length is kept as asked, -5, but reaches the device as 0.
    vibration.Vibrate(-5);
    // An empty function takes the device away: the 20 that follows joins the requests, while the
    // device's list stays at 10 and 0.
    vibration.SetDevice({});
    vibration.Vibrate(20);
    EXPECT_EQ(vibration.requests(), (std::vector<int>{8, 10, -5, 20}));
    EXPECT_EQ(device, (std::vector<int>{10, 0}));
}

TEST_F(SdkPlatform, InstalledLayersAreFoundByTheirInterface) {
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::Services services;
    engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), services);
    ASSERT_NE(services.Find<engine::SocialSdk>(), nullptr);
    ASSERT_NE(services.Find<engine::AnalyticsSdk>(), nullptr);
    ASSERT_NE(services.Find<engine::AttributionSdk>(), nullptr);
    ASSERT_NE(services.Find<engine::PublisherSdk>(), nullptr);
    ASSERT_NE(services.Find<engine::Vibration>(), nullptr);
    services.Find<engine::PublisherSdk>()->GameStart();
    services.Find<engine::Vibration>()->Vibrate(8);
    // The vibration of 8 leaves no record here; it shows up in the Vibration object's own
    // requests.
    EXPECT_EQ(recorder->CallNames(), std::vector<std::string>{"publisher.GameStart"});
    EXPECT_EQ(services.Find<engine::Vibration>()->requests(), std::vector<int>{8});
}

}  // namespace
