/*
 * Lets one process own the application's bus name and has later starts hand it their documents
 * over D-Bus. A process calls claim() first; on ownedElsewhere it can pass the list from
 * documentsFromArguments() to forward(), whose call arrives at Activate or Open in the owner.
 * Those slots check the caller's user, then run the installed handler or park the request until
 * setOnActivate() or setOnOpen() supplies one. Slots and setters share the parked requests without
 * a lock, so they must run on the same thread.
 */
#include "kelo/app/app/KeloApplicationBusService.h"

#include <unistd.h>

#include <utility>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QUrl>

KeloApplicationBusService::KeloApplicationBusService(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
}

KeloApplicationBusService::~KeloApplicationBusService()
{
    // The name is released before the object, the reverse of claim(), so no caller finds the name
    // owned with nothing behind it.
    if (m_ownsName && m_connection.isConnected())
        m_connection.unregisterService(QString::fromLatin1(busName));
    if (m_registeredObject && m_connection.isConnected())
        m_connection.unregisterObject(QString::fromLatin1(objectPath));
}

KeloApplicationBusService::Claim KeloApplicationBusService::claim()
{
    if (!m_connection.isConnected() || m_connection.interface() == nullptr)
        return Claim::noBus;
    // The object first, so a call that arrives the moment the name is ours finds it.
    if (!m_registeredObject)
        m_registeredObject = m_connection.registerObject(QString::fromLatin1(objectPath), this,
                                                         QDBusConnection::ExportScriptableSlots);
    // Queued, this process could be given the name later, long after claim() had reported that
    // another one owns it.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        QString::fromLatin1(busName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_ownsName = true;
        return Claim::owned;
    }
    // Without the name the object is withdrawn, and the cleared flag lets a later claim() register
    // it afresh.
    if (m_registeredObject) {
        m_connection.unregisterObject(QString::fromLatin1(objectPath));
        m_registeredObject = false;
    }
    // A valid reply means the bus answered and did not grant the name; an invalid one means the
    // request itself failed, which counts as having no bus.
    return reply.isValid() ? Claim::ownedElsewhere : Claim::noBus;
}

bool KeloApplicationBusService::forward(QDBusConnection connection, const QStringList& uris, QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interfaceName),
                                                       uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!uris.isEmpty())
        call << uris;
    // The options map is the last argument of both methods; without it the call would match
    // neither slot's signature.
    call << QVariantMap();
    // Waits up to 10 seconds. A timeout comes back as an error message too, so it takes the same
    // path as a refusal.
    const QDBusMessage reply = connection.call(call, QDBus::Block, 10'000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error != nullptr)
            *error = reply.errorMessage();
        return false;
    }
    return true;
}

QStringList KeloApplicationBusService::documentsFromArguments(const QStringList& arguments,
                                                              const QString& workingDirectory)
{
    QStringList documents;
    // The limit counts accepted documents, so skipped options do not use up places.
    for (qsizetype i = 1; i < arguments.size() && documents.size() < maximumDocuments; ++i) {
        const QString& argument = arguments[i];
        // A file whose name begins with a dash has to be given as "./-name" to get past this test.
        if (argument.isEmpty() || argument.size() > maximumDocumentLength || argument.startsWith(u'-'))
            continue;
        if (argument.startsWith(QStringLiteral("vornkelo:"), Qt::CaseInsensitive)) {
            documents.push_back(argument);
            continue;
        }
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isValid() && url.isLocalFile())
                documents.push_back(url.toString(QUrl::FullyEncoded));
            continue;
        }
        // Any other scheme is not ours.
        if (argument.contains(QStringLiteral("://")))
            continue;
        documents.push_back(
            QUrl::fromLocalFile(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument))).toString(QUrl::FullyEncoded));
    }
    return documents;
}

bool KeloApplicationBusService::callerIsThisUser()
{
    // A direct C++ call carries no D-Bus message and comes from this process itself.
    if (!calledFromDBus())
        return true;
    // The user id comes from the bus, looked up by the sender's connection name, and not from
    // anything the caller states.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user running VornKelo may call it"));
    return false;
}

void KeloApplicationBusService::setOnActivate(std::function<void()> handler)
{
    m_onActivate = std::move(handler);
    // Several parked activations become one call. An empty handler leaves the flag set, because
    // the exchange is then not evaluated.
    if (m_onActivate && std::exchange(m_activationPending, false))
        m_onActivate();
}

void KeloApplicationBusService::setOnOpen(std::function<void(const QStringList& uris)> handler)
{
    m_onOpen = std::move(handler);
    while (m_onOpen && !m_pendingOpens.empty()) {
        const QStringList uris = std::move(m_pendingOpens.front());
        m_pendingOpens.pop_front();
        m_onOpen(uris);
    }
}

void KeloApplicationBusService::Activate(const QVariantMap& platformData)
{
    (void)platformData;
    if (!callerIsThisUser())
        return;
    if (m_onActivate)
        m_onActivate();
    else
        m_activationPending = true;
}

void KeloApplicationBusService::Open(const QStringList& uris, const QVariantMap& platformData)
{
    (void)platformData;
    if (!callerIsThisUser())
        return;
    // The limits are applied again because a caller need not have gone through forward(). Of 40
    // usable entries the first 32 are kept; empty and overlong ones do not count.
    QStringList accepted;
    for (const QString& uri : uris) {
        if (accepted.size() == maximumDocuments)
            break;
        if (!uri.isEmpty() && uri.size() <= maximumDocumentLength)
            accepted.push_back(uri);
    }
    // With no handler yet, 16 requests can wait; a seventeenth is dropped.
    if (m_onOpen)
        m_onOpen(accepted);
    else if (m_pendingOpens.size() < maximumPendingOpens)
        m_pendingOpens.push_back(std::move(accepted));
}

void KeloApplicationBusService::ActivateAction(const QString& actionName, const QVariantList& parameter,
                                               const QVariantMap& platformData)
{
    // The application offers no desktop actions; asking for one only brings it forward.
    (void)actionName;
    (void)parameter;
    // Going through Activate applies the user check and the parking of early requests here as
    // well.
    Activate(platformData);
}
