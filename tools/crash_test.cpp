// The driver of tools/crash-test: plays the game headless with tools/crash_shim.c preloaded,
// which ends it right before its Nth write or Nth sync in the data folder, then checks what a
// player would find on the next start:
//   - the save store and the outbox open (the dumps read them, the next run keeps nothing aside);
//   - nothing the store or the outbox had committed before the kill is lost;
//   - no award is saved without its level_complete record;
//   - the next run continues from the saved progress: its first level has the stored level number
//     and coins, and is the level that number stands for in the stored order.
// Built and started by tools/crash-test, which passes the paths.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Has to equal kKilledExit in tools/crash_shim.c. RunTrial takes this status as proof that the
// kill point was reached, and any other status as a run that missed it.
constexpr int kKilledExit = 86;  // the shim's exit status

// Settings from the command line, copied into the Tester and only read once the workers start. The
// kills are split between writes and syncs, the odd one going to the writes: 301 gives 151 and
// 150.
struct Options {
    std::string program, shim, content, work;
    int kills = 300;
    double seconds = 65;  // game time of a run that is killed: two levels, their awards and Nexts
    // The next run only goes as far as its level start (1.1 s): coins won in play (coin stones)
    // change the store without an award, which the checks below would take for lost progress.
    double nextSeconds = 1.5;
    uint64_t seed = 1;
    int jobs = 1;
    // When this is set, main skips the counting runs and queues one trial built from onlyKind,
    // onlyAt and seed, so kills has no effect.
    std::string onlyKind;  // "write" or "sync" with onlyAt: one trial
    long onlyAt = 0;
};

// The status stays -1 when the command could not be started or did not exit by itself, so it
// matches neither 0 nor kKilledExit.
struct Result {
    int status = -1;
    std::string out;
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Paths with
// spaces pass through unchanged.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command to its end and collects its output. Standard error is folded into the same
// text, so a caller that parses the output as JSON has to keep the program's log quiet.
Result Run(const std::string& command) {
    Result r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose waits for the shell and returns a raw wait status, not an exit code. It must come
    // after the read loop, which drains the pipe so that the child cannot block on a full one.
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Builds the command line of one game run. env goes in front unquoted, so it must be either empty
// or finished NAME=value words, values already quoted, with a space at the end.
std::string Play(const Options& o, const fs::path& data, uint64_t seed, double seconds,
                 const std::string& env) {
    std::ostringstream c;
    c << env << Quote(o.program) << " --headless --autoplay --seed " << seed << " --seconds " << seconds
      << " --data-dir " << Quote(data.string()) << " --content " << Quote(o.content) << " --log-level warn";
    return c.str();
}

// The level names in authored order, from the gameplay scene's level list.
std::vector<std::string> LevelNames(const std::string& content) {
    // Unreadable or malformed JSON throws here, and nothing catches it, so bad content ends the
    // tool before the first game run.
    const json scene = json::parse(std::ifstream(fs::path(content) / "scenes/Gameplay.json"));
    std::vector<std::string> names;
    // Visits an object's own components before its children, depth first, so the names come out in
    // document order. It is a std::function because the lambda has to call itself.
    std::function<void(const json&)> walk = [&](const json& o) {
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "LevelManager")
                for (const json& l : c["Levels"]) {
                    const json level = json::parse(
                        std::ifstream(fs::path(content) / (l["template"].get<std::string>() + ".json")));
                    // The position in the result is later used as the level's index, which holds
                    // as long as each listed template carries one LevelInfo component.
                    for (const json& lc : level["components"])
                        if (lc.value("type", "") == "LevelInfo") names.push_back(lc.value("LevelName", ""));
                }
        for (const json& child : o.value("children", json::array())) walk(child);
    };
    for (const json& o : scene["objects"]) walk(o);
    return names;
}

// Undoes the escaping done by Put in the shim. Reading in pairs from the left keeps an escaped
// backslash followed by a plain t from turning into a tab. A lone backslash at the end is kept as
// it is.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char e = s[++i];
            out += e == 't' ? '\t' : e == 'n' ? '\n' : e;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits before unescaping. A tab inside a value is still written as a backslash and a t at this
// point, so only real separators cut the line.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) f.push_back(Unescape(part));
    return f;
}

// What the shim's trace says the run had the store and the outbox commit, and had in flight.
struct Trace {
    // Emptied by a committed store-clear, after which a key counts as absent until its next
    // commit.
    std::map<std::string, json> committed;              // key -> last committed value
    // Holds an entry for every committed key too, even with an empty list, because the commit
    // branch looks the key up with []. RunTrial relies on that when it walks this map alone to
    // check all keys.
    std::map<std::string, std::vector<json>> inFlight;  // key -> values started since
    long outboxCommitted = 0, outboxStarted = 0;
};

// Replays the trace in order. A P line adds a value the store may hold, and a C line makes it the
// value the store must hold unless a later one was started.
Trace ReadTrace(const fs::path& file) {
    Trace t;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 2) continue;
        const bool commit = f[0] == "C";
        if (f[1] == "store" && f.size() >= 5) {
            const json value = f[3] == "int" ? json(std::stoll(f[4])) : json(f[4]);
            if (commit) {
                t.committed[f[2]] = value;
                auto& flying = t.inFlight[f[2]];
                auto it = std::find(flying.begin(), flying.end(), value);
                // Committing a value also retires the ones started before it, since they can no
                // longer be the latest. With 5, 7 and 9 started, a commit of 7 leaves only 9 in
                // flight.
                if (it != flying.end()) flying.erase(flying.begin(), it + 1);
            } else {
                t.inFlight[f[2]].push_back(value);
            }
        } else if (f[1] == "pair" && f.size() >= 5) {
            // Kept by the outbox for the store: the next start writes it when the store lacks it.
            // Begun is enough: a kill before the sync leaves the written log in place.
            t.inFlight[f[2]].push_back(f[3] == "int" ? json(std::stoll(f[4])) : json(f[4]));
        } else if (f[1] == "store-clear") {
            if (commit) t.committed.clear();
        } else if (f[1] == "outbox") {
            (commit ? t.outboxCommitted : t.outboxStarted)++;
        }
    }
    return t;
}

// A line that is not valid JSON becomes a discarded value instead of throwing. It still counts as
// a row, and Events passes over it because it is not an object.
std::vector<json> OutboxLines(const std::string& text) {
    std::vector<json> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
    return lines;
}

// The parameters of the social SDK's event `name` in the outbox lines from `from` on.
std::vector<json> Events(const std::vector<json>& lines, const std::string& name, size_t from = 0) {
    // The event name is the first of the three arguments and its parameters are the last. Calls of
    // another shape are skipped.
    std::vector<json> events;
    for (size_t i = from; i < lines.size(); ++i) {
        const json& l = lines[i];
        if (l.is_object() && l.value("sdk", "") == "social" && l.value("call", "") == "LogAppEvent" &&
            l["args"].is_array() && l["args"].size() == 3 && l["args"][0] == name)
            events.push_back(l["args"][2]);
    }
    return events;
}

// Atomic because the workers of main raise these counters from several trials at once.
struct Counts {
    std::atomic<long> kills{0}, notReached{0}, unreadable{0}, lost{0}, awardsWithoutRecord{0},
        mismatchesAfterKill{0}, lastingMismatches{0}, notContinued{0};
};

// One kill point. The count starts at 1, as in the shim, where 0 would mean no kill.
struct Trial {
    std::string kind;  // "write" or "sync"
    long at;
    uint64_t seed;
};

class Tester {
  public:
    // names_ is read from o_.content after the parameter has been moved into o_. This works
    // because members are initialised in the order they are declared, so o_ has to stay above
    // names_.
    explicit Tester(Options o) : o_(std::move(o)), names_(LevelNames(o_.content)) {}

    // Writes and syncs of an uninterrupted run of the seed.
    std::pair<long, long> CountRun(uint64_t seed) {
        const fs::path dir = fs::path(o_.work) / ("count-" + std::to_string(seed));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // No kill variable is set, so the shim only counts. The assignments stand in front of the
        // command, which hands them to the game and not to the shell that starts it.
        const std::string env = "CRASH_DIR=" + Quote((dir / "data").string()) +
                                " CRASH_COUNTS=" + Quote((dir / "counts").string()) +
                                " LD_PRELOAD=" + Quote(o_.shim) + " ";
        // Uses the same seed, length and empty data folder as the trials, so that a number counted
        // here points at the matching write or sync there, provided the game repeats itself for a
        // seed.
        const Result r = Run(Play(o_, dir / "data", seed, o_.seconds, env));
        if (r.status != 0) {
            std::cerr << "crash-test: the counting run failed (status " << r.status << "):\n" << r.out;
            std::exit(2);
        }
        std::string w, s;
        long writes = 0, syncs = 0;
        // Reads the shim's line, such as "writes 120 syncs 30", with w and s taking the two words.
        // If the file cannot be read, both numbers stay 0.
        std::ifstream(dir / "counts") >> w >> writes >> s >> syncs;
        fs::remove_all(dir);
        return {writes, syncs};
    }

    // Kills one run at the given point, dumps what it left behind, lets a second run start on the
    // same folder and compares the two states with the trace. The order matters: the first dumps
    // must come before the second run, which changes the data. Faults are collected, not thrown,
    // so one trial can report several.
    void RunTrial(const Trial& t) {
        // Kind, point and seed together make the folder name, as in write-17-3, so trials running
        // side by side do not share data.
        const fs::path dir =
            fs::path(o_.work) / (t.kind + "-" + std::to_string(t.at) + "-" + std::to_string(t.seed));
        const fs::path data = dir / "data";
        fs::remove_all(dir);
        fs::create_directories(data);
        std::vector<std::string> faults;
        // Raises the counter for the summary and keeps the text for the report, so the two cannot
        // drift apart.
        auto fault = [&](std::atomic<long>& count, const std::string& what) {
            ++count;
            faults.push_back(what);
        };

        const std::string env = "CRASH_DIR=" + Quote(data.string()) + " CRASH_KILL_" +
                                (t.kind == "write" ? "WRITE" : "SYNC") + "=" + std::to_string(t.at) +
                                " CRASH_TRACE=" + Quote((dir / "trace").string()) +
                                " LD_PRELOAD=" + Quote(o_.shim) + " ";
        const Result killed = Run(Play(o_, data, t.seed, o_.seconds, env));
        if (killed.status != kKilledExit) {
            ++counts_.notReached;
            // Nothing was interrupted, so there is nothing to check. The early return also leaves
            // the folder in place.
            Report(t, dir, {"the run ended (status " + std::to_string(killed.status) + ") before the kill"});
            return;
        }
        ++counts_.kills;

        // What the next start finds.
        const std::string dataArg = " --data-dir " + Quote(data.string()) + " --log-level off";
        // The dumps run without the shim, so the program opens the files as any later start would.
        // Logging is off because Run mixes standard error into the text that is parsed below.
        const Result storeDump = Run(Quote(o_.program) + " store dump" + dataArg);
        const Result outboxDump = Run(Quote(o_.program) + " outbox dump" + dataArg);
        const json store = json::parse(storeDump.out, nullptr, false);
        if (storeDump.status != 0 || !store.is_object())
            fault(counts_.unreadable, "the store does not open: " + storeDump.out);
        if (outboxDump.status != 0) fault(counts_.unreadable, "the outbox does not open: " + outboxDump.out);
        const std::vector<json> outbox = OutboxLines(outboxDump.out);

        // Without a readable store there is nothing to compare, so the remaining checks are
        // skipped and only the faults found so far are reported.
        if (store.is_object()) {
            const Trace trace = ReadTrace(dir / "trace");
            for (const auto& [key, flying] : trace.inFlight) {
                // A missing key reads as null, and so does a key with no commit, so a value that
                // was never committed and is not there counts as equal.
                const json stored = store.value(key, json());
                const auto last = trace.committed.find(key);
                const json expected = last == trace.committed.end() ? json() : last->second;
                // A started value is accepted as well, because a kill during the commit can leave
                // the new value in place before the trace gets its C line. Anything else means a
                // committed value was lost or replaced.
                if (stored != expected && std::find(flying.begin(), flying.end(), stored) == flying.end())
                    fault(counts_.lost, key + " is " + stored.dump() +
                                            " after the kill; it was committed as " + expected.dump());
            }
            const long rows = static_cast<long>(outbox.size());
            // A call under way at the kill may or may not have landed. With 12 committed and 13
            // started, 12 or 13 rows are right, while 11 means a loss and 14 a row nobody asked
            // for.
            if (rows < trace.outboxCommitted || rows > trace.outboxStarted)
                fault(counts_.lost, "the outbox holds " + std::to_string(rows) + " calls; " +
                                        std::to_string(trace.outboxCommitted) + " were committed, " +
                                        std::to_string(trace.outboxStarted) + " started");

            const int level = store.value("Level", 1);
            const int index = store.value("LevelsIndex", 1);
            const int n = static_cast<int>(names_.size());
            // The index runs from 1 to n and wraps: with 10 levels, level 13 belongs to index 3. A
            // difference here is only counted, not made a fault, because the next start may still
            // repair it.
            if (n > 0 && level >= 1 && index != (level - 1) % n + 1) ++counts_.mismatchesAfterKill;

            // The next run, with no kill. Its start finishes a step whose outbox part landed before
            // the kill (an award whose report is recorded), so it may find the step's values.
            const Result next = Run(Play(o_, data, t.seed + 1000, o_.nextSeconds, ""));
            // Set when a file with .corrupt- in its name lies in the data folder. The run can exit
            // with 0 and still have put a damaged store aside, so the status alone is not enough.
            bool keptAside = false;
            for (const auto& e : fs::directory_iterator(data))
                keptAside = keptAside || e.path().filename().string().find(".corrupt-") != std::string::npos;
            if (next.status != 0 || keptAside)
                fault(counts_.unreadable, "the next run (status " + std::to_string(next.status) + ")" +
                                              (keptAside ? " kept the store aside" : "") + ": " + next.out);
            // Dumped again because the start of the next run may have completed a pending step.
            // The checks below go by these values.
            const json found =
                json::parse(Run(Quote(o_.program) + " store dump" + dataArg).out, nullptr, false);
            if (!found.is_object()) {
                fault(counts_.unreadable, "the store does not open after the next run");
            } else {
                // A store the game never finished setting up gets its first-run values.
                const bool firstRun = !store.contains("GameVersion1");
                for (const char* key : {"Level", "LevelsIndex", "Coins"}) {
                    if (firstRun) break;
                    // The value must be unchanged or be one the killed run had started to write.
                    // If the store held level 4 and a write of 5 was in flight, both 4 and 5 pass,
                    // but 3 or 6 is a fault.
                    const json was = store.value(key, json()), now = found.value(key, json());
                    const auto flying = trace.inFlight.find(key);
                    const bool started =
                        flying != trace.inFlight.end() &&
                        std::find(flying->second.begin(), flying->second.end(), now) != flying->second.end();
                    if (now != was && !started)
                        fault(counts_.lost, std::string(key) + " is " + now.dump() + " at the next start; " +
                                                "the store held " + was.dump() +
                                                " and nothing else was written");
                }
            }
            // Falls back to the dump taken before the next run, so the remaining checks can still
            // be made when the second dump is unreadable.
            const json& progress = found.is_object() ? found : store;
            const int coins = progress.value("Coins", 0);
            // Taken from the outbox as it was right after the kill, so a record added by the next
            // run cannot cover for a missing one. With no record at all this stays 0.
            int recorded = 0;
            for (const json& e : Events(outbox, "level_complete"))
                recorded = std::max(recorded, e.value("coin", 0));
            // Only more coins than recorded is a fault. A record of 40 with 30 in the store is a
            // step whose store part had not landed, while 40 in the store with a record of 30 is
            // an award without its report.
            if (coins > recorded)
                fault(counts_.awardsWithoutRecord, "the store holds " + std::to_string(coins) +
                                                       " coins; the last level_complete record says " +
                                                       std::to_string(recorded));
            const int saved = progress.value("Level", 1);

            const Result after = Run(Quote(o_.program) + " outbox dump" + dataArg);
            // Skips as many lines as the outbox held before this run, so a level_start of the
            // killed run is not mistaken for a new one. This relies on rows being appended and the
            // old ones staying.
            const std::vector<json> starts = Events(OutboxLines(after.out), "level_start", outbox.size());
            if (starts.empty()) {
                fault(counts_.notContinued, "the next run started no level");
            } else {
                const json& s = starts.front();
                // A record without a coin field reads as -1, so it cannot pass for a start with 0
                // coins.
                if (s.value("level", 0) != saved || s.value("coin", -1) != coins)
                    fault(counts_.notContinued,
                          "the next run started level " + s.value("level", json()).dump() + " with " +
                              s.value("coin", json()).dump() + " coins; the store said " +
                              std::to_string(saved) + " and " + std::to_string(coins));
                if (n > 0) {
                    std::vector<int> order;
                    // The order is stored as JSON text inside a string value, so it is parsed a
                    // second time. Text that is not a JSON object leaves the list empty, and the
                    // authored order applies.
                    const json stored =
                        json::parse(progress.value("LevelsRandomizationOrder", ""), nullptr, false);
                    if (stored.is_object() && stored["order"].is_array())
                        for (const json& v : stored["order"])
                            order.push_back(v.is_number_integer() ? v.get<int>() : -1);
                    // Levels count from 1 and repeat after n, positions count from 0. With 10
                    // levels, level 13 is at position 2, and if the stored order has 7 there, the
                    // level played must be names_[7].
                    const int position = (saved - 1) % n;
                    const int authored =
                        position < static_cast<int>(order.size()) ? order[position] : position;
                    // An entry outside the level list, including the -1 put in for a non-integer,
                    // becomes a question mark and so shows up as a mismatch instead of reading
                    // past the names.
                    const std::string expected = authored >= 0 && authored < n ? names_[authored] : "?";
                    if (s.value("level_name", "") != expected)
                        fault(counts_.lastingMismatches, "level " + std::to_string(saved) + " played '" +
                                                             s.value("level_name", "") + "', not '" +
                                                             expected + "'");
                }
            }
        }
        Report(t, dir, faults);
        // Only the folder of a trial without faults is removed. The others keep their data and
        // trace for inspection.
        if (faults.empty()) fs::remove_all(dir);
    }

    void Summary() const {
        std::cout << "crash-test: " << counts_.kills << " injected kills (" << counts_.notReached
                  << " runs ended before their kill point)\n"
                  << "  unreadable stores or outboxes: " << counts_.unreadable << "\n"
                  << "  committed values lost: " << counts_.lost << "\n"
                  << "  awards without their level_complete record: " << counts_.awardsWithoutRecord << "\n"
                  << "  level number and level index apart right after the kill: "
                  << counts_.mismatchesAfterKill << "\n"
                  << "  lasting mismatches between level number and level played: "
                  << counts_.lastingMismatches << "\n"
                  << "  next runs that did not continue from the saved progress: " << counts_.notContinued
                  << "\n";
    }

    bool Clean() const {
        // mismatchesAfterKill is left out on purpose, as the level actually played decides.
        // notReached is included because such a trial has tested nothing.
        return counts_.unreadable == 0 && counts_.lost == 0 && counts_.awardsWithoutRecord == 0 &&
               counts_.lastingMismatches == 0 && counts_.notContinued == 0 && counts_.notReached == 0;
    }

  private:
    void Report(const Trial& t, const fs::path& dir, const std::vector<std::string>& faults) {
        if (faults.empty()) return;
        // Holds the lock for the whole report, so the lines of two failing trials do not mix.
        std::lock_guard<std::mutex> lock(print_);
        std::cout << "  kill at " << t.kind << " " << t.at << " (seed " << t.seed << "), kept in "
                  << dir.string() << ":\n";
        // Cut to 400 characters, since a fault can carry the complete output of a run.
        for (const std::string& f : faults) std::cout << "    " << f.substr(0, 400) << "\n";
    }

    Options o_;
    std::vector<std::string> names_;
    Counts counts_;
    std::mutex print_;
};

// Turns the arguments into Options and exits with 2 on a bad one, which keeps usage errors apart
// from the 1 that main returns for faults.
Options Parse(int argc, char** argv) {
    Options o;
    // Takes i by reference and moves it onto the value, so the loop in Parse does not read the
    // value as an option.
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) {
            std::cerr << "crash-test: " << argv[i] << " needs a value\n";
            std::exit(2);
        }
        return argv[++i];
    };
    auto number = [&](const std::string& name, const std::string& text, long low) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        // The whole text has to be used up, so 12x is refused and not read as 12.
        if (text.empty() || *end || v < low) {
            std::cerr << "crash-test: " << name << " must be a whole number of " << low << " or more\n";
            std::exit(2);
        }
        return v;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--program")
            o.program = value(i);
        else if (a == "--shim")
            o.shim = value(i);
        else if (a == "--content")
            o.content = value(i);
        else if (a == "--work")
            o.work = value(i);
        else if (a == "--kills")
            o.kills = static_cast<int>(number(a, value(i), 1));
        else if (a == "--seconds")
            o.seconds = static_cast<double>(number(a, value(i), 5));
        else if (a == "--seed")
            o.seed = static_cast<uint64_t>(number(a, value(i), 0));
        else if (a == "--jobs")
            o.jobs = static_cast<int>(number(a, value(i), 1));
        else if (a == "--write" || a == "--sync") {
            // Dropping the two dashes leaves write or sync, the names RunTrial compares with when
            // it picks the shim's variable.
            o.onlyKind = a.substr(2);
            o.onlyAt = number(a, value(i), 1);
        } else {
            std::cerr << "crash-test: unknown option " << a << "\n";
            std::exit(2);
        }
    }
    return o;
}

}  // namespace

// Builds the list of trials, shares it out among the workers and sums up. The exit status is 0
// when every check held and 1 otherwise.
int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    fs::create_directories(o.work);
    Tester tester(o);
    std::vector<Trial> trials;
    if (!o.onlyKind.empty()) {
        trials.push_back({o.onlyKind, o.onlyAt, o.seed});
    } else {
        // Kill points spread evenly over the writes and over the syncs of a run; a seed whose run
        // has fewer points than asked for is followed by the next seed.
        long wantWrites = (o.kills + 1) / 2, wantSyncs = o.kills / 2;
        for (uint64_t seed = o.seed; wantWrites > 0 || wantSyncs > 0; ++seed) {
            const auto [writes, syncs] = tester.CountRun(seed);
            std::cout << "crash-test: a " << o.seconds << " s run of seed " << seed << " makes " << writes
                      << " writes and " << syncs << " syncs in the data folder\n";
            // Never asks for more points than the run has, which keeps the points below distinct
            // and within reach. What is left over goes to the next seed.
            const long w = std::min(wantWrites, writes), s = std::min(wantSyncs, syncs);
            // Starts at the first write and steps evenly: 3 points over 100 writes are 1, 34 and
            // 67. When w is 0 the loop does not run, so nothing is divided by zero.
            for (long i = 0; i < w; ++i) trials.push_back({"write", 1 + i * writes / w, seed});
            for (long i = 0; i < s; ++i) trials.push_back({"sync", 1 + i * syncs / s, seed});
            wantWrites -= w;
            wantSyncs -= s;
            if (writes == 0 && syncs == 0) break;
        }
    }
    std::atomic<size_t> next{0}, finished{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < o.jobs; ++j)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker only. The list needs no lock
            // because it no longer changes once the threads exist.
            for (size_t i; (i = next++) < trials.size();) {
                tester.RunTrial(trials[i]);
                if (const size_t done = ++finished; done % 50 == 0 && done < trials.size())
                    std::cout << "crash-test: " << done << " of " << trials.size() << " kills done\n"
                              << std::flush;
            }
        });
    // All workers must be done before Summary and Clean read the counters, and before the locals
    // they use go away.
    for (auto& w : workers) w.join();
    tester.Summary();
    return tester.Clean() ? 0 : 1;
}
