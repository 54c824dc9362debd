#pragma once

#include <exception>
#include <string>
#include <utility>

// Base of every area's error. `what()` is fixed English made at construction, for logs, and never holds a
// secret; `description()` is the user-facing text, resolved in the current interface language when read.
class VornError : public std::exception {
public:
    explicit VornError(std::string logText) : m_logText(std::move(logText)) {}

    [[nodiscard]] const char* what() const noexcept override { return m_logText.c_str(); }
    [[nodiscard]] virtual std::string description() const = 0;

private:
    std::string m_logText;
};
