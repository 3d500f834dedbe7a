/*
 * Drives the analytics component against a recording platform, whose recorder notes each SDK call
 * with its arguments in place of a real service. The fixture wires the recorder, an engine and the
 * component together, and Calls flattens the records to "sdk.call" texts so a test can compare
 * whole sequences. Order matters throughout: one game event fans out to social, analytics,
 * attribution and publisher in turn, so tests read a record by its index. Further tests break one
 * layer or take it away, and the last follows start-up and resume.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/engine.h"
#include "engine/sdk/platform.h"
#include "game/analytics/ads_manager.h"
#include "game/analytics/attribution_startup.h"
#include "game/analytics/custom_analtyics.h"

namespace {

using Json = nlohmann::ordered_json;

class AnalyticsTest : public ::testing::Test {
  protected:
    AnalyticsTest() {
        // MakeRecordingPlatform fills in the recorder pointer, which is null until this line, so
        // Calls and the tests depend on it having run.
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
        analytics = &engine.CreateObject("analytics").AddComponent<game::CustomAnaltyics>();
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const auto& r : recorder->records()) out.push_back(r.sdk + "." + r.call);
        return out;
    }
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::Engine engine;
    game::CustomAnaltyics* analytics = nullptr;
};

TEST_F(AnalyticsTest, LevelStartReachesTheFourSdksInOrderWithTheirTexts) {
    analytics->GameStart(3, 140, 2, "Harbour");
    const auto& r = recorder->records();
    ASSERT_EQ(Calls(), (std::vector<std::string>{"social.LogAppEvent", "analytics.ProgressionEvent",
                                                 "attribution.TrackEvent", "publisher.LevelStart"}));
    EXPECT_EQ(r[0].args,
              Json::parse(R"(["level_start", 0.0, {"level": 3, "result": "level_start", "attemptNum": 2,
                                         "coin": 140, "level_name": "Harbour"}])"));
    // The leading space in " Level_3" and the run-together "Coin 140level_name " are part of the
    // expected text, so tidying the strings in the component breaks this check.
    EXPECT_EQ(r[1].args, Json::parse(R"(["start", " Level_3", "Coin 140level_name ", "Harbour"])"));
    EXPECT_EQ(r[2].args, Json::parse(R"([{"token": "level_start", "partnerParameters":
        [["level", "3"], ["attemptNum", "2"], ["coin", "140"], ["level_name", "Harbour"]]}])"));
    // The publisher gets the level and then the attempt number; the 140 coins are not passed to
    // it.
    EXPECT_EQ(r[3].args, Json::parse("[3, 2, 0]"));
}

TEST_F(AnalyticsTest, EventsCarryTheirStatusAndPublisherCall) {
    struct Case {
        std::function<void(game::CustomAnaltyics&)> send;
        const char* status;
        const char* publisherCall;
    };
    const Case cases[] = {
        {[](game::CustomAnaltyics& a) { a.GameOver(2, 57, 0, ""); }, "fail", "LevelFail"},
        {[](game::CustomAnaltyics& a) { a.LevelComplete(2, 57, 0, ""); }, "complete", "LevelComplete"},
    };
    for (const Case& c : cases) {
        // Clearing per case keeps the indices fixed: 0 is social, 1 analytics, 2 attribution and 3
        // publisher.
        recorder->Clear();
        c.send(*analytics);
        const auto& r = recorder->records();
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[1].args[0], c.status);
        EXPECT_EQ(r[1].args[3], "");  // no current level: the empty text everywhere
        EXPECT_EQ(r[0].args[2]["level_name"], "");
        EXPECT_EQ(r[3].call, c.publisherCall);
    }
    // The reward holds the whole balance passed in.
    EXPECT_EQ(recorder->records()[3].args[3],
              Json::parse(
                  R"({"name": "Coins", "currencies": [{"name": "Coins", "type": "Basic", "amount": 57}]})"));
}

TEST_F(AnalyticsTest, AFailingSdkStopsTheLaterOnesAndIsReportedAsAnErrorEvent) {
    recorder->FailOn("attribution", "TrackEvent", "attribution service unreachable");
    analytics->GameStart(1, 0, 0, "L");
    std::vector<std::string> calls = Calls();
    // The failing call is recorded as made; the publisher hears only the error.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "publisher.LevelStart"), 0);
    ASSERT_EQ(calls.back(), "publisher.ErrorEvent");
    EXPECT_EQ(recorder->records().back().args[0], "error");
    // The text given to FailOn must survive into the error event, but it may be wrapped in other
    // words, hence a search rather than an equality.
    EXPECT_NE(recorder->records().back().args[1].get<std::string>().find("attribution service unreachable"),
              std::string::npos);
}

TEST_F(AnalyticsTest, AMissingSdkLayerIsReportedTheSameWay) {
    engine::Engine bare;
    std::shared_ptr<engine::CallRecorder> rec;
    auto layers = engine::MakeRecordingPlatform(rec);
    // The layer has to be dropped before the platform is moved into the services of this second
    // engine.
    layers.attribution.reset();
    engine::InstallPlatform(std::move(layers), bare.services());
    auto& a = bare.CreateObject("a").AddComponent<game::CustomAnaltyics>();
    a.GameStart(1, 0, 0, "L");
    // Social and analytics are recorded, the absent attribution layer leaves no record, and the
    // error event is the third, at index 2.
    ASSERT_EQ(rec->records().size(), 3u);
    EXPECT_EQ(rec->records()[2].call, "ErrorEvent");
}

TEST_F(AnalyticsTest, StartUpStartsTheSdksAndResumeReactivatesTheSocialSdk) {
    auto& holder = engine.CreateObject("sdk");
    holder.AddComponent<game::AdsManager>();
    holder.AddComponent<game::AttributionStartup>();
    EXPECT_TRUE(engine.IsSurvivor(holder));
    // Start-up work happens during this first frame, so the whole sequence below comes from one
    // RunFrame.
    engine.RunFrame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"social.IsInitialized", "social.Initialize",
                                                 "social.ActivateApp", "analytics.Initialize",
                                                 "publisher.GameStart", "publisher.HideDebugOverlay",
                                                 "attribution.AttachComponent", "attribution.Start"}));
    EXPECT_EQ(recorder->records().back().args[0]["appToken"], "wq3mz8hvcx7a");
    EXPECT_EQ(recorder->records().back().args[0]["environment"], "production");
    recorder->Clear();
    engine.SendApplicationPause(true);
    EXPECT_TRUE(recorder->records().empty());
    engine.SendApplicationPause(false);
    // Resuming asks whether the social SDK is initialized and, as it already is, activates it
    // without a second Initialize.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"social.IsInitialized", "social.ActivateApp"}));
}

}  // namespace
