// Delivery of the analytics outbox to a collector on 127.0.0.1: batches in order, nothing marked
// delivered without a 2xx, back-off through failures, and ids that let the collector drop repeats.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>

#include "engine/sdk/outbox.h"
#include "engine/sdk/outbox_delivery.h"
#include "tests/engine/sdk_collector.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Collector;

class SdkDelivery : public testing::Test {
  protected:
    SdkDelivery() {
        std::string pattern = (fs::temp_directory_path() / "barrage-delivery-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        outbox = engine::Outbox::Open(file());
    }
    ~SdkDelivery() override { fs::remove_all(dir); }
    fs::path file() const { return dir / "outbox.db"; }
    void Add(int count) {
        for (int i = 0; i < count; ++i) outbox->Record("social", "LogAppEvent", {"level_start", recorded++});
    }
    engine::DeliverySettings Fast(const std::string& url) const {
        return {.endpoint = url,
                .batchSize = 50,
                .timeoutSeconds = 2.0,
                .firstBackoff = 0.01,
                .maxBackoff = 0.05,
                .pollSeconds = 0.02};
    }
    // Each recorded record's id arrived at least once.
    static void ExpectAllArrived(const std::vector<std::string>& ids, int count) {
        const std::set<std::string> unique(ids.begin(), ids.end());
        ASSERT_FALSE(ids.empty());
        const std::string source = ids.front().substr(0, ids.front().find('-'));
        for (int id = 1; id <= count; ++id)
            EXPECT_TRUE(unique.count(source + "-" + std::to_string(id))) << id;
        EXPECT_EQ(unique.size(), size_t(count));
    }
    fs::path dir;
    std::shared_ptr<engine::Outbox> outbox;
    int recorded = 0;
};

TEST_F(SdkDelivery, RecordsArriveOnceInOrderInBatchesWithTheirCalls) {
    Collector collector;
    Add(120);
    engine::OutboxDelivery delivery(file(), Fast(collector.url()));
    ASSERT_TRUE(delivery.Flush(10.0));
    Add(5);  // written while delivery runs
    ASSERT_TRUE(delivery.Flush(10.0));

    const auto ids = collector.ids();
    ASSERT_EQ(ids.size(), 125u);
    ExpectAllArrived(ids, 125);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i].substr(ids[i].find('-') + 1), std::to_string(i + 1));
    EXPECT_GE(collector.requests(), 4);  // 50 a batch
    const auto lines = collector.lines();
    EXPECT_EQ(lines[7]["sdk"], "social");
    EXPECT_EQ(lines[7]["call"], "LogAppEvent");
    EXPECT_EQ(lines[7]["args"], nlohmann::json::parse(R"(["level_start",7])"));
    EXPECT_EQ(delivery.counts().recordsConfirmed, 125);
    EXPECT_EQ(delivery.counts().failures, 0);
}

TEST_F(SdkDelivery, ANextStartSendsOnlyWhatWasNotConfirmed) {
    Collector collector;
    Add(30);
    {
        engine::OutboxDelivery delivery(file(), Fast(collector.url()));
        ASSERT_TRUE(delivery.Flush(10.0));
    }
    Add(10);
    engine::OutboxDelivery again(file(), Fast(collector.url()));
    ASSERT_TRUE(again.Flush(10.0));
    EXPECT_EQ(collector.ids().size(), 40u);
    ExpectAllArrived(collector.ids(), 40);
    EXPECT_EQ(again.counts().recordsSent, 10);
}

struct Refusal {
    const char* name;
    int status;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SdkDeliveryRefused : public SdkDelivery, public testing::WithParamInterface<Refusal> {};

TEST_P(SdkDeliveryRefused, IsRetriedWithBackOffAndNothingIsMarkedUntilA2xx) {
    Collector collector;
    const int refused = GetParam().status;
    collector.status = [refused](int n) { return n <= 3 ? refused : 200; };
    Add(20);
    engine::OutboxDelivery delivery(file(), Fast(collector.url()));
    ASSERT_TRUE(delivery.Flush(10.0));
    // The refused batch was sent again whole, so its records arrived four times.
    EXPECT_EQ(collector.ids().size(), 80u);
    ExpectAllArrived(collector.ids(), 20);
    EXPECT_EQ(delivery.counts().failures, 3);
    EXPECT_EQ(delivery.counts().recordsConfirmed, 20);
}

INSTANTIATE_TEST_SUITE_P(Answers, SdkDeliveryRefused,
                         testing::Values(Refusal{"ServerError", 500}, Refusal{"TooManyRequests", 429},
                                         Refusal{"Unavailable", 503}, Refusal{"BadRequest", 400},
                                         Refusal{"Redirect", 302}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SdkDelivery, ACollectorThatIsDownAtFirstGetsEverythingWhenItComesUp) {
    int port;
    {
        Collector probe;  // a free port, closed again
        port = probe.port();
    }
    Add(15);
    engine::OutboxDelivery delivery(file(), Fast("http://127.0.0.1:" + std::to_string(port) + "/batch"));
    EXPECT_FALSE(delivery.Flush(0.3));
    EXPECT_GE(delivery.counts().failures, 1);
    EXPECT_EQ(delivery.counts().recordsConfirmed, 0);
    Collector collector(port);
    ASSERT_GT(collector.port(), 0);
    ASSERT_TRUE(delivery.Flush(10.0));
    ExpectAllArrived(collector.ids(), 15);
}

TEST_F(SdkDelivery, ACollectorSlowerThanTheTimeoutGetsTheBatchAgain) {
    Collector collector;
    collector.delaySeconds = 0.6;
    Add(10);
    auto settings = Fast(collector.url());
    settings.timeoutSeconds = 0.2;
    engine::OutboxDelivery delivery(file(), settings);
    EXPECT_FALSE(delivery.Flush(0.5));
    collector.delaySeconds = 0.0;
    ASSERT_TRUE(delivery.Flush(10.0));
    // Timed-out batches reached the collector too: repeats, which the ids let it drop.
    EXPECT_GT(collector.ids().size(), 10u);
    ExpectAllArrived(collector.ids(), 10);
    EXPECT_GE(delivery.counts().failures, 1);
}

TEST_F(SdkDelivery, StoppingGivesUpAHeldRequestAtOnceAndTheNextStartSendsItAgain) {
    Collector collector;
    collector.holdRequest = 1;
    Add(12);
    {
        engine::OutboxDelivery delivery(file(), Fast(collector.url()));
        ASSERT_TRUE(collector.WaitForHeld(10.0));
    }  // stopped with the answer outstanding
    collector.Release();
    engine::OutboxDelivery again(file(), Fast(collector.url()));
    ASSERT_TRUE(again.Flush(10.0));
    EXPECT_EQ(collector.ids().size(), 24u);
    ExpectAllArrived(collector.ids(), 12);
}

TEST(SdkDeliveryEndpoint, OnlyHttpUrlsWithAHostAreTakenAndLogsHideCredentials) {
    EXPECT_FALSE(engine::CheckEndpoint("http://127.0.0.1:8080/batch"));
    EXPECT_FALSE(engine::CheckEndpoint("https://collector.example/in"));
    for (const char* bad : {"", "ftp://host/x", "file:///etc/passwd", "127.0.0.1:80", "http://",
                            "http:///path", "https://user:pw@/x"})
        EXPECT_TRUE(engine::CheckEndpoint(bad)) << bad;
    EXPECT_EQ(engine::EndpointForLog("https://user:secret@collector.example:8443/in?key=token"),
              "https://collector.example:8443");
}

}  // namespace
