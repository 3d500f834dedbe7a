// The durable analytics outbox: order, arguments, the line format, reopening and bad files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "engine/sdk/outbox.h"
#include "engine/store/sqlite_write_fault.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

class SdkOutbox : public testing::Test {
  protected:
    SdkOutbox() {
        std::string pattern = (fs::temp_directory_path() / "barrage-outbox-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~SdkOutbox() override {
        engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
        fs::remove_all(dir);
    }
    std::string Dump(const engine::Outbox& outbox) const {
        std::ostringstream out;
        outbox.DumpLines(out);
        return out.str();
    }
    fs::path dir;
    fs::path file() const { return dir / "data" / "outbox.db"; }
    double now = 0.0;
    std::function<double()> clock = [this] { return now; };
};

TEST_F(SdkOutbox, AFreshOutboxPrintsNothing) {
    auto outbox = engine::Outbox::Open(file(), clock);
    EXPECT_TRUE(outbox->Read().empty());
    EXPECT_EQ(Dump(*outbox), "");
}

TEST_F(SdkOutbox, RecordsKeepTheirOrderArgumentsAndTimeAcrossReopening) {
    {
        auto outbox = engine::Outbox::Open(file(), clock);
        now = 1.25;
        outbox->Record("social", "LogAppEvent",
                       Json::array({"level_start", 0, Json{{"level", 3}, {"coin", 140}}}));
        now = 2.0;
        outbox->Record("publisher", "LevelStart", Json::array({3, 2, 0}));
        outbox->Record("analytics", "ProgressionEvent",
                       Json::array({"start", " Level_3", "Coin 140level_name ", ""}));
    }
    auto outbox = engine::Outbox::Open(file(), clock);
    now = 7.5;
    outbox->Record("attribution", "TrackEvent", Json::array({Json{{"token", "ü ✓"}}}));

    const std::vector<engine::OutboxRecord> expected = {
        {"social", "LogAppEvent", Json::array({"level_start", 0, Json{{"level", 3}, {"coin", 140}}}), 1.25},
        {"publisher", "LevelStart", Json::array({3, 2, 0}), 2.0},
        {"analytics", "ProgressionEvent", Json::array({"start", " Level_3", "Coin 140level_name ", ""}), 2.0},
        {"attribution", "TrackEvent", Json::array({Json{{"token", "ü ✓"}}}), 7.5},
    };
    EXPECT_EQ(outbox->Read(), expected);
    EXPECT_EQ(
        Dump(*outbox),
        "{\"sdk\": \"social\", \"call\": \"LogAppEvent\", \"args\": "
        "[\"level_start\",0,{\"level\":3,\"coin\":140}], "
        "\"at\": 1.25}\n"
        "{\"sdk\": \"publisher\", \"call\": \"LevelStart\", \"args\": [3,2,0], \"at\": 2.0}\n"
        "{\"sdk\": \"analytics\", \"call\": \"ProgressionEvent\", \"args\": [\"start\",\" Level_3\",\"Coin "
        "140level_name \",\"\"], \"at\": 2.0}\n"
        "{\"sdk\": \"attribution\", \"call\": \"TrackEvent\", \"args\": [{\"token\":\"ü ✓\"}], \"at\": "
        "7.5}\n");
    // Every line is one JSON object of its own.
    std::istringstream lines(Dump(*outbox));
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(Json::accept(line)) << line;
}

TEST_F(SdkOutbox, AnUnusableOutboxIsMovedAsideAndAFreshOneStarts) {
    fs::create_directories(file().parent_path());
    {
        std::ofstream out(file(), std::ios::binary);
        out << "definitely not SQLite";
    }
    auto outbox = engine::Outbox::Open(file(), clock);
    outbox->Record("publisher", "GameStart", Json::array());
    EXPECT_EQ(outbox->Read().size(), 1u);

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(file().parent_path()))
        if (e.path().filename().string().rfind("outbox.db.corrupt-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "definitely not SQLite");
}

TEST_F(SdkOutbox, ReadingOnlyCreatesAndChangesNothing) {
    EXPECT_EQ(engine::Outbox::OpenReadOnly(file()), nullptr);
    EXPECT_FALSE(fs::exists(file().parent_path())) << "no folder is made for an outbox that is not there";

    { engine::Outbox::Open(file(), clock)->Record("publisher", "LevelStart", Json::array({1, 0, 0})); }
    auto bytes = [this] {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    {
        auto outbox = engine::Outbox::OpenReadOnly(file());
        ASSERT_NE(outbox, nullptr);
        EXPECT_EQ(Dump(*outbox),
                  "{\"sdk\": \"publisher\", \"call\": \"LevelStart\", \"args\": [1,0,0], \"at\": 0.0}\n");
        EXPECT_THROW(outbox->Record("publisher", "GameStart", Json::array()), engine::StoreError);
    }
    EXPECT_EQ(bytes(), before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(file().parent_path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"outbox.db"}) << "no log or index was left beside it";

    // A file that is no outbox is reported, not moved aside.
    {
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out << "definitely not SQLite";
    }
    EXPECT_THROW(engine::Outbox::OpenReadOnly(file()), engine::StoreError);
    EXPECT_EQ(bytes(), "definitely not SQLite");
}

TEST_F(SdkOutbox, TextThatIsNotUtf8IsPrintedOnEveryLine) {
    auto outbox = engine::Outbox::Open(file(), clock);
    outbox->Record("social", "LogAppEvent", Json::array({"level_complete", Json{{"level_name", "caf\xe9"}}}));
    {
        // Rows edited by another program: a name and arguments with bytes that are not UTF-8.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO calls(sdk, call, args, at) VALUES(CAST(x'7075626cff' AS TEXT), "
                               "'LevelStart', CAST(x'5b22ff225d' AS TEXT), 1.0);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    outbox->Record("publisher", "GameStart", Json::array());

    std::istringstream lines(Dump(*outbox));
    std::vector<Json> printed;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(Json::accept(line)) << line;
        printed.push_back(Json::parse(line));
    }
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0]["args"][1]["level_name"], "caf\ufffd");
    EXPECT_EQ(printed[1]["sdk"], "publ\ufffd");
    EXPECT_EQ(printed[2]["call"], "GameStart");
}

TEST_F(SdkOutbox, HeldCallsKeepTheirOrderAndLandOnceWritingWorksAgain) {
    auto outbox = engine::Outbox::Open(file(), clock);
    outbox->Record("publisher", "GameStart", Json::array());
    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::DiskFull, dir.string());
    EXPECT_THROW(outbox->Record("publisher", "LevelStart", Json::array({1, 0, 0})), engine::StoreError);

    outbox->SetOnWriteFailure(engine::OnWriteFailure::Hold);
    outbox->Record("publisher", "LevelStart", Json::array({2, 0, 0}));
    outbox->Record("publisher", "LevelFail", Json::array({2, 0, 0}));
    EXPECT_TRUE(outbox->HasUnsaved());
    EXPECT_FALSE(outbox->RetryUnsaved());
    EXPECT_EQ(outbox->Read().size(), 1u);

    engine::sqlite::SetWriteFault(engine::sqlite::WriteFault::None);
    outbox->Record("publisher", "LevelStart", Json::array({2, 1, 0}));
    EXPECT_FALSE(outbox->HasUnsaved());
    std::vector<std::string> calls;
    for (const engine::OutboxRecord& r : engine::Outbox::Open(file(), clock)->Read())
        calls.push_back(r.call + r.args.dump());
    EXPECT_EQ(calls, (std::vector<std::string>{"GameStart[]", "LevelStart[2,0,0]", "LevelFail[2,0,0]",
                                               "LevelStart[2,1,0]"}));
}

}  // namespace
