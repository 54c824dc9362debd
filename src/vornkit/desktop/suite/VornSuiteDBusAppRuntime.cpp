/*
 * Answers whether a sibling app is running, asks it to come forward, or starts it from its desktop
 * entry. The first two go over the bus connection using the app's bus name, with the base class's
 * check as fallback for the first. Starting doesn't use the bus: the entry's Exec line is split
 * into words, the first becomes the program and the rest its arguments.
 */
#include "vornkit/desktop/suite/VornSuiteDBusAppRuntime.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "vornkit/process/VornBinaryLocator.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

// The Exec line of a desktop entry's [Desktop Entry] group, split into words; field codes (%f, %U, ...) are
// dropped since nothing is opened with the app. Nothing when there is no usable line.
std::optional<QStringList> execWords(const std::filesystem::path& entry)
{
    // A file that can't be opened yields no lines, so the result is nothing rather than an error.
    std::ifstream file(entry);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.front() == '[') {
            // Other groups, such as those for desktop actions, may carry Exec lines of their own,
            // which must not be taken.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || !line.starts_with("Exec=")) {
            continue;
        }
        QStringList words;
        QString current;
        bool quoted = false;
        // Tells an empty quoted word from no word at all: `app "" x` gives three words, while
        // repeated spaces add none.
        bool any = false;
        const QString text = QString::fromStdString(line.substr(5));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == '"') {
                quoted = !quoted;
                any = true;
            } else if (c == '\\' && quoted && i + 1 < text.size()) {
                current += text.at(++i);
            } else if (c == ' ' && !quoted) {
                if (any) {
                    words << current;
                }
                current.clear();
                any = false;
            } else {
                current += c;
                any = true;
            }
        }
        if (any) {
            words << current;
        }
        QStringList kept;
        for (const QString& word : words) {
            // Works on whole words: `app %U --new` becomes `app`, `--new`, but a code inside a
            // longer word such as `--file=%f` stays as written.
            if (word == "%%") {
                kept << "%";
            } else if (!(word.size() == 2 && word.front() == '%')) {
                kept << word;
            }
        }
        // Guarantees callers at least one word, which `open` relies on when it takes the first.
        // The first Exec line in the group decides; later ones aren't read.
        if (kept.isEmpty()) {
            return std::nullopt;
        }
        return kept;
    }
    return std::nullopt;
}

// Turns a bus name into the matching object path: `org.example.App` becomes `/org/example/App`.
QString objectPathOf(const QString& busName)
{
    return "/" + QString(busName).replace('.', '/');
}

} // namespace

VornSuiteDBusAppRuntime::VornSuiteDBusAppRuntime(QDBusConnection connection) : m_connection(std::move(connection)) {}

bool VornSuiteDBusAppRuntime::isRunning(VornSuiteApp app) const
{
    if (m_connection.isConnected() && m_connection.interface()) {
        const auto reply = m_connection.interface()->isServiceRegistered(QString::fromStdString(VornSuiteApps::busName(app)));
        if (reply.isValid() && reply.value()) {
            return true;
        }
    }
    // Reached without a bus, after a failed query, and also when the name simply has no owner.
    return VornSuiteAppRuntime::isRunning(app);
}

bool VornSuiteDBusAppRuntime::activate(VornSuiteApp app)
{
    const QString name = QString::fromStdString(VornSuiteApps::busName(app));
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPathOf(name), "org.freedesktop.Application", "Activate");
    // Activate takes a dictionary of platform data; it is sent empty but can't be left out, as the
    // argument is part of the method's signature.
    call << QVariantMap();
    // True means only that the message was queued for sending; no reply is awaited.
    return m_connection.isConnected() && m_connection.send(call);
}

bool VornSuiteDBusAppRuntime::open(VornSuiteApp, const std::filesystem::path& entry, bool)
{
    const auto words = execWords(entry);
    if (!words) {
        return false;
    }
    QStringList arguments = *words;
    const std::string program = arguments.takeFirst().toStdString();
    VornProcessRequest request;
    // A program given with a slash is used as it stands; only a bare name is searched for.
    if (program.find('/') != std::string::npos) {
        request.executable = program;
    } else if (const auto located = VornBinaryLocator::locate(program, std::nullopt, {})) {
        request.executable = *located;
    } else {
        return false;
    }
    for (const QString& argument : arguments) {
        request.arguments.push_back(argument.toStdString());
    }
    request.streams = VornChildStreams::inherited;
    // Failures to start are turned into false, so the caller sees the same result as for an
    // unusable entry.
    try {
        VornProcessRunner::startDetached(request);
    } catch (const std::system_error&) {
        return false;
    } catch (const std::invalid_argument&) {
        return false;
    }
    return true;
}
