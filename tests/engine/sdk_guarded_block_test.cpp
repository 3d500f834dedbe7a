// The guard for blocks whose failures must not stop their caller.
#include <gtest/gtest.h>

#include "tests/engine/log_capture.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/sdk/guarded_block.h"
#include "engine/sdk/platform.h"

namespace {

using testing_support::LogCapture;

class SdkGuardedBlock : public testing::Test {
  protected:
    std::shared_ptr<engine::CallRecorder> recorder;
    engine::PlatformLayers layers = engine::MakeRecordingPlatform(recorder);
    LogCapture log;
};

TEST_F(SdkGuardedBlock, AFailureIsCaughtLoggedAndReportedAsAnErrorEvent) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* text;
    };
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("no current level"); }, "no current level"},
        {"logic_error", [] { throw std::out_of_range("index 7 past 3"); }, "index 7 past 3"},
        {"not an exception", [] { throw 42; }, "unknown failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->Clear();
        bool after = false;
        const bool finished = engine::GuardedBlock(layers.publisher.get(), "CustomAnaltyics.GameStart", [&] {
            c.fail();
            after = true;
        });
        EXPECT_FALSE(finished);
        EXPECT_FALSE(after);
        ASSERT_EQ(recorder->records().size(), 1u);
        const engine::OutboxRecord& r = recorder->records()[0];
        EXPECT_EQ(r.sdk, "publisher");
        EXPECT_EQ(r.call, "ErrorEvent");
        EXPECT_EQ(r.args, nlohmann::ordered_json::array({"error", c.text}));
    }
    const auto errors = log.Lines(spdlog::level::err);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "CustomAnaltyics.GameStart: no current level");
}

TEST_F(SdkGuardedBlock, CallsMadeBeforeTheFailureStandAndTheCallerGoesOn) {
    recorder->FailOn("analytics", "ProgressionEvent", "analytics down");
    engine::GuardedBlock(layers.publisher.get(), "event", [&] {
        layers.social->ActivateApp();
        layers.analytics->ProgressionEvent(engine::ProgressionStatus::Start, "a", "b", "c");
        layers.publisher->LevelStart(1, 0, 0);
    });
    layers.publisher->LevelStart(2, 0, 0);
    EXPECT_EQ(recorder->CallNames(), (std::vector<std::string>{"social.ActivateApp", "publisher.ErrorEvent",
                                                               "publisher.LevelStart"}));
    EXPECT_EQ(recorder->records()[1].args, nlohmann::ordered_json::array({"error", "analytics down"}));
}

TEST_F(SdkGuardedBlock, ABlockThatRunsThroughReportsNothing) {
    int ran = 0;
    EXPECT_TRUE(engine::GuardedBlock(layers.publisher.get(), "ok", [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(recorder->records().empty());
    EXPECT_TRUE(log.Lines(spdlog::level::err).empty());
}

TEST_F(SdkGuardedBlock, WithoutAPublisherOrWithAFailingOneTheFailureIsOnlyLogged) {
    EXPECT_FALSE(engine::GuardedBlock(nullptr, "no publisher", [] { throw std::runtime_error("boom"); }));
    recorder->FailOn("publisher", "ErrorEvent", "publisher down");
    EXPECT_FALSE(engine::GuardedBlock(layers.publisher.get(), "bad publisher",
                                      [] { throw std::runtime_error("bang"); }));
    EXPECT_TRUE(recorder->records().empty());
    const auto errors = log.Lines(spdlog::level::err);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "no publisher: boom");
    EXPECT_EQ(errors[1], "bad publisher: bang");
    EXPECT_NE(errors[2].find("publisher down"), std::string::npos) << errors[2];
}

}  // namespace
