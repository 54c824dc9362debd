/*
 * Lets tests drive a credits account manager over real HTTP on the loopback address, without a
 * browser or an outside service. The manager's requests go through the curl client to a scripted
 * gateway, which records them and answers by method and path; addresses to be opened are recorded
 * and may be passed to a callback. A fixture ties these to a temporary home and a fixed random
 * source. The gateway's handlers run on a server thread while the test scripts and inspects it, so
 * the scripts and records sit behind a mutex and are handed out as copies.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "FakeRandomSource.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/credits/VornCreditsAccountManager.h"
#include "vornkit/net/http/FakeHttpServer.h"
#include "vornkit/net/http/VornCurlHttpClient.h"
#include "vornkit/system/VornURLOpener.h"

// One request as the fake gateway saw it.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    // Empty when the header was not sent at all, which differs from a header sent with an empty
    // value.
    std::optional<std::string> authorization;
    std::optional<std::string> appHeader;
    std::optional<std::string> contentType;
};

// A credits gateway on 127.0.0.1: each path answers with a scripted status and body (a list is served in turn, the
// last one repeating) and every request is recorded.
class FakeGateway {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    FakeGateway()
    {
        // Runs on the server's thread. The lock covers recording the request and picking the
        // answer; the answer is a copy, so the response is filled in after the lock is released.
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer;
            {
                std::lock_guard lock(m_mutex);
                answer = m_fallback;
                SeenRequest seen{request.method, request.path, request.body, std::nullopt, std::nullopt, std::nullopt};
                if (request.has_header("Authorization")) {
                    seen.authorization = request.get_header_value("Authorization");
                }
                if (request.has_header("X-Zarquel-App")) {
                    seen.appHeader = request.get_header_value("X-Zarquel-App");
                }
                if (request.has_header("Content-Type")) {
                    seen.contentType = request.get_header_value("Content-Type");
                }
                m_seen.push_back(seen);
                // Scripts are keyed by method, one blank and the decoded path, as in "GET /a"; a
                // script written with percent-encoded segments would not match.
                auto it = m_answers.find(request.method + " " + request.path);
                if (it != m_answers.end() && !it->second.empty()) {
                    answer = it->second.front();
                    // The last answer is never removed: with 500 then 200 scripted, the first
                    // request gets 500 and all later ones get 200.
                    if (it->second.size() > 1) {
                        it->second.erase(it->second.begin());
                    }
                }
            }
            response.status = answer.status;
            response.set_content(answer.body, "application/json");
        };
        // The request path as sent (httplib decodes req.path), so encoded segments can be checked.
        m_server.server().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_rawTargets.push_back(request.target);
            // Unhandled lets httplib go on to the handlers below; this hook just takes notes.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // One catch-all handler per method, so a request to an unscripted path is recorded too and
        // gets the fallback answer.
        m_server.server().Get(".*", handler);
        m_server.server().Post(".*", handler);
        m_server.server().Put(".*", handler);
        m_server.server().Delete(".*", handler);
        // Started after the handlers are in place, so no request can arrive before there is a
        // route for it.
        m_server.start();
    }

    // Replaces whatever list the path had, so calling it in the middle of a test changes the next
    // answer.
    void answer(const std::string& methodAndPath, int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_answers[methodAndPath] = {Answer{status, std::move(body)}};
    }
    // An empty list leaves the path on the fallback answer, as if it had no script.
    void answers(const std::string& methodAndPath, std::vector<Answer> list)
    {
        std::lock_guard lock(m_mutex);
        m_answers[methodAndPath] = std::move(list);
    }
    // The answer of every path without a script of its own.
    void answerOtherPaths(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_fallback = Answer{status, std::move(body)};
    }
    // Returns a copy, so the test can look through it while the server thread goes on adding
    // requests.
    [[nodiscard]] std::vector<SeenRequest> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    [[nodiscard]] std::vector<std::string> rawTargets() const
    {
        std::lock_guard lock(m_mutex);
        return m_rawTargets;
    }
    [[nodiscard]] std::string url() const { return m_server.url(); }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Answer>> m_answers;
    Answer m_fallback{404, "{}"};
    std::vector<SeenRequest> m_seen;
    std::vector<std::string> m_rawTargets;
    // Declared last: destroyed first, its handler thread stopped before the fields that thread reads and writes.
    FakeHttpServer m_server;
};

// Records the addresses it is asked to open; may hand each to a callback (a stand-in browser).
class RecordingOpener final : public VornURLOpener {
public:
    // Read without the lock, so set it before anything can be opened.
    std::function<void(const std::string&)> onOpen;

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_opened.clear();
    }

    [[nodiscard]] std::vector<std::string> opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

protected:
    // Records first and calls back after the lock is released, so a callback may itself use
    // opened() or clear() without deadlock. The result always reports success.
    bool openChecked(const std::string& url) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_opened.push_back(url);
        }
        if (onOpen) {
            onOpen(url);
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_opened;
};

// A temporary home with a fake gateway, and a manager on it whose account file lives in the test's folder.
class CreditsTest : public VornTempHomeTest {
protected:
    // The order matters: the base class sets up the home that accountPath() lies in, the variable
    // is cleared so that an address from the outer environment plays no part, and the gateway must
    // be running before its URL can be given to the manager.
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        m_noGatewayVariable = std::make_unique<ScopedEnvironmentVariable>("ZARQUELON_API_URL", nullptr);
        m_gateway = std::make_unique<FakeGateway>();
        m_manager = makeManager(m_gateway->url());
    }
    // Undoes SetUp in reverse, so the manager is gone before the gateway it talks to and the
    // variable's scope ends before the home is torn down.
    void TearDown() override
    {
        m_manager.reset();
        m_gateway.reset();
        m_noGatewayVariable.reset();
        VornTempHomeTest::TearDown();
    }

    // Also lets a test build a second manager on the same account file, with another gateway or
    // none. It is given the address of the fixture's opener, so it must not outlive the fixture.
    [[nodiscard]] std::unique_ptr<VornCreditsAccountManager> makeManager(std::optional<std::string> gateway)
    {
        return std::make_unique<VornCreditsAccountManager>(
            VornCreditsAccountFile(accountPath()), std::move(gateway),
            VornCreditsAccountManager::Dependencies{m_http, m_random, &m_opener}, "VornKelo");
    }
    [[nodiscard]] std::filesystem::path accountPath() const { return dataHome() / "ZarquelOn" / "account.json"; }
    // Needs the running gateway, as the fake server's URL is part of the key; do not call it
    // before SetUp or after TearDown.
    [[nodiscard]] std::string tokenKey() const { return "account-token " + m_gateway->url(); }

    FakeGateway& gateway() { return *m_gateway; }
    VornCreditsAccountManager& manager() { return *m_manager; }

    // Declared before the manager, so these three are destroyed after it.
    VornCurlHttpClient m_http;
    FakeRandomSource m_random{{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}};
    RecordingOpener m_opener;

private:
    std::unique_ptr<ScopedEnvironmentVariable> m_noGatewayVariable;
    std::unique_ptr<FakeGateway> m_gateway;
    std::unique_ptr<VornCreditsAccountManager> m_manager;
};
