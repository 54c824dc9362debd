#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// One application instance per user: the running instance owns the bus name "com.zarquelon.VornKelo" and answers
// org.freedesktop.Application on "/com/zarquelon/VornKelo"; a second start hands its vornkelo:// URLs and vault
// files to it and exits. Calls from another user's process are refused.
class KeloApplicationBusService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr const char* busName = "com.zarquelon.VornKelo";
    static constexpr const char* objectPath = "/com/zarquelon/VornKelo";
    static constexpr const char* interfaceName = "org.freedesktop.Application";
    // A start names a few documents; anything beyond is dropped, as is a longer entry.
    static constexpr int maximumDocuments = 32;
    static constexpr int maximumDocumentLength = 8192;

    enum class Claim {
        // This process is the instance.
        owned,
        // Another process is; forward to it.
        ownedElsewhere,
        // No session bus: this process runs alone, unreachable.
        noBus,
    };

    explicit KeloApplicationBusService(QDBusConnection connection = QDBusConnection::sessionBus(),
                                       QObject* parent = nullptr);
    ~KeloApplicationBusService() override;

    // Publishes the object, then asks for the name (never queued, never replacing an owner).
    [[nodiscard]] Claim claim();
    // Hands the documents to the running instance (or asks it to come forward when there are none).
    [[nodiscard]] static bool forward(QDBusConnection connection, const QStringList& uris, QString* error = nullptr);
    // The vornkelo:// URLs and files named on a command line (program name first), files as file:// URLs made
    // absolute against `workingDirectory`. Options and other schemes are dropped.
    [[nodiscard]] static QStringList documentsFromArguments(const QStringList& arguments,
                                                            const QString& workingDirectory);

    // Requests that arrive before their handler is installed wait for it, at most this many (the oldest are kept).
    static constexpr std::size_t maximumPendingOpens = 16;

    // Installing a handler hands it, at once and in arrival order, the requests that were waiting for it.
    void setOnActivate(std::function<void()> handler);
    void setOnOpen(std::function<void(const QStringList& uris)> handler);

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& actionName, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    [[nodiscard]] bool callerIsThisUser();

    std::function<void()> m_onActivate;
    std::function<void(const QStringList& uris)> m_onOpen;
    bool m_activationPending = false;
    std::deque<QStringList> m_pendingOpens;
    QDBusConnection m_connection;
    bool m_ownsName = false;
    bool m_registeredObject = false;
};
