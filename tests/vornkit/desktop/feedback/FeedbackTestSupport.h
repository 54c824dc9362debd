#pragma once

#include <string>
#include <vector>

#include <QApplication>

#include "vornkit/net/http/VornHttpClient.h"
#include "vornkit/system/VornURLOpener.h"

// The one application object of a test program on the offscreen platform.
inline QApplication& feedbackTestApplication()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// Records the addresses handed to the browser.
class RecordingURLOpener final : public VornURLOpener {
public:
    std::vector<std::string> opened;

protected:
    bool openChecked(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

// Answers every request with one fixed reply and counts the requests.
class ScriptedHttpClient final : public VornHttpClient {
public:
    VornHttpResponse reply {201, {}, R"({"reference_code":"FB-42","attachments_count":0,"message":"Received"})"};
    std::vector<VornHttpRequest> requests;

    VornHttpResponse send(const VornHttpRequest& request, const VornHttpCancellation* /*cancellation*/) override
    {
        requests.push_back(request);
        return reply;
    }
    VornHttpResponse streamLines(const VornHttpRequest& request, const HeadHandler& /*onHead*/,
                                 const LineHandler& /*onLine*/, const VornHttpCancellation* /*cancellation*/) override
    {
        requests.push_back(request);
        return reply;
    }
};
