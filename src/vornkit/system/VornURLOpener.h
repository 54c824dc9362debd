#pragma once

#include <functional>
#include <string>
#include <string_view>

// Opens a web address in the user's browser. Only http and https addresses are ever handed on: anything else an
// item, a server or a file supplies (file:, javascript:, a custom scheme) is refused here, once for every caller.
class VornURLOpener {
public:
    virtual ~VornURLOpener() = default;

    // True when the address was handed to the browser. False for a refused scheme or when the desktop could
    // not open it.
    bool open(std::string_view url);

    // Learns whether the desktop opened the address: false at once for a refused scheme; for an address handed
    // on, when the desktop's opener has finished, which may be later and on the application's thread.
    using Completion = std::function<void(bool opened)>;
    void open(std::string_view url, Completion completion);

    // http and https only, with a host, and nothing a URL never holds (controls, spaces, non-ASCII).
    [[nodiscard]] static bool isOpenable(std::string_view url);

protected:
    // Called only with an address that `isOpenable` accepted.
    virtual bool openChecked(const std::string& url) = 0;
    // The same with an outcome that may come later; by default the answer of `openChecked`, at once.
    virtual void openCheckedThen(const std::string& url, Completion completion);
};
