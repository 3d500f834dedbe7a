#pragma once
// A collector of delivered analytics on 127.0.0.1 for the delivery tests: it keeps every record id
// it was sent, answers with a status chosen per request, and can hold a request until released.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

class Collector {
  public:
    // Answer for the n-th request (1-based); 200 unless set.
    std::function<int(int)> status = [](int) { return 200; };
    // Held requests wait until Release (or 30 s); the request number to hold, 0 for none.
    int holdRequest = 0;
    // Seconds each request takes before its answer.
    double delaySeconds = 0.0;

    explicit Collector(int port = 0) {
        server_.Post("/batch",
                     [this](const httplib::Request& req, httplib::Response& res) { Take(req, res); });
        port_ = port ? (server_.bind_to_port("127.0.0.1", port) ? port : -1)
                     : server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Collector() {
        Release();
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/batch"; }

    // Every id received, in the order received, repeats included.
    std::vector<std::string> ids() const {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    std::vector<nlohmann::json> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Waits until the held request has arrived; false after `seconds`.
    bool WaitForHeld(double seconds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return holding_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    void Take(const httplib::Request& req, httplib::Response& res) {
        int n;
        {
            std::unique_lock lock(mutex_);
            n = ++requests_;
            std::istringstream in(req.body);
            for (std::string line; std::getline(in, line);) {
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (j.is_object() && j.contains("id")) {
                    ids_.push_back(j["id"].get<std::string>());
                    lines_.push_back(j);
                }
            }
            if (n == holdRequest) {
                holding_ = true;
                changed_.notify_all();
                changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
            }
        }
        if (delaySeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delaySeconds));
        res.status = status(n);
        if (res.status == 429) res.set_header("Retry-After", "1");
        res.set_content("", "text/plain");
    }

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> ids_;
    std::vector<nlohmann::json> lines_;
    int requests_ = 0;
    bool holding_ = false;
    bool released_ = false;
};

}  // namespace testing_support
