/*
 * Opens and closes the link to an application server and hands out its server object. The identity
 * setters close an open link and keep class id and program id in step through the class registry.
 * SetConnected runs DoConnect, which picks an in-process factory or the remote transport factory,
 * both held in process-wide registries. Callers receive a wrapper around the transport's server
 * that turns a lost link into the connection's composed message. Server references obtained here
 * are valid only until the next disconnect.
 */
#include "data/USDCOMConnection.h"

#include "platform/Exceptions.h"
#include "platform/Registry.h"

#include <functional>
#include <map>

namespace {

// A function-local static is built on first use, so registrations made during static
// initialisation of other files find the map ready.
std::map<QUuid, InProcessServerFactory> &inProcess()
{
    static std::map<QUuid, InProcessServerFactory> factories;
    return factories;
}

RemoteTransportFactory &remoteFactory()
{
    static RemoteTransportFactory factory;
    return factory;
}

class InProcessTransport : public IAppServerTransport {
public:
    // Owns the server object, so dropping the transport on disconnect also destroys the server.
    explicit InProcessTransport(std::unique_ptr<IAppServer> server) : m_server(std::move(server)) {}
    IAppServer &Server() override { return *m_server; }

private:
    std::unique_ptr<IAppServer> m_server;
};

// Forwards every call to the transport's server object; a lost link is
// reported with the connection's composed message.
class LinkReportingServer : public IAppServer {
public:
    LinkReportingServer(IAppServer &server, std::function<QString(const QString &)> compose)
        : m_server(server), m_compose(std::move(compose))
    {
    }

    // Runs one server call and passes its result through. Only EServerLinkLost is translated;
    // other exceptions leave unchanged, so errors raised by the server's own work keep their type.
    template <typename F>
    auto guarded(F &&call) -> decltype(call())
    {
        try {
            return call();
        } catch (const EServerLinkLost &e) {
            throw Exception(m_compose(e.message()));
        }
    }
    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &params) override
    {
        return guarded([&] { return m_server.GetRecords(provider, commandText, params); });
    }
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override
    {
        return guarded([&] { return m_server.ApplyUpdates(provider, commandText, delta, maxErrors); });
    }
    Variant Call(const QString &method, VariantArray &args) override
    {
        return guarded([&] { return m_server.Call(method, args); });
    }

private:
    IAppServer &m_server;
    // Called when the error occurs, so the message shows the connection's names as they are at
    // that moment.
    std::function<QString(const QString &)> m_compose;
};

// Zero when its first three groups are zero, as the stored GUID is read.
bool isZero(const QUuid &g)
{
    return g.data1 == 0 && g.data2 == 0 && g.data3 == 0;
}

QString guidText(const QUuid &g)
{
    return isZero(g) ? QString() : GUIDToString(g);
}

QUuid guidOf(const QString &text)
{
    return text.isEmpty() ? QUuid() : StringToGUID(text);
}

const QChar CR(13);

} // namespace

void RegisterInProcessServer(const QUuid &classId, InProcessServerFactory factory)
{
    inProcess()[classId] = std::move(factory);
}

void UnregisterInProcessServer(const QUuid &classId)
{
    inProcess().erase(classId);
}

void SDCOMConnection::SetRemoteTransportFactory(RemoteTransportFactory factory)
{
    remoteFactory() = std::move(factory);
}

SDCOMConnection::SDCOMConnection(QString name) : m_name(std::move(name)) {}

SDCOMConnection::~SDCOMConnection()
{
    try {
        DoDisconnect();
    } catch (...) {
        // A failing disconnect while the form goes away has nobody to tell.
    }
}

void SDCOMConnection::SetComputerName(const QString &name)
{
    if (name == m_computerName)
        return;
    // Closing comes before the assignment, so a failing disconnect is reported with the old
    // computer name and leaves the property unchanged.
    if (!m_loading)
        SetConnected(false);
    m_computerName = name;
}

QString SDCOMConnection::ServerGUID() const
{
    return guidText(m_serverGuid);
}

// There is no check for an equal value, so setting the same id again also closes the link. The
// server name is replaced only when the registry knows the class; for an empty or unregistered id
// it keeps its former value.
void SDCOMConnection::SetServerGUID(const QString &guid)
{
    if (!m_loading)
        SetConnected(false);
    m_serverGuid = guidOf(guid);
    if (!isZero(m_serverGuid)) {
        const QString progId = ClassIDToProgID(m_serverGuid);
        if (!progId.isEmpty())
            m_serverName = progId;
    }
}

void SDCOMConnection::SetServerName(const QString &progId)
{
    if (progId == m_serverName)
        return;
    if (!m_loading)
        SetConnected(false);
    const QString classId = ProgIDToClassID(progId);
    // An unregistered program id clears the class id but the name is still stored, which lets
    // DoConnect look it up again when the connection is opened.
    m_serverGuid = classId.isEmpty() ? QUuid() : StringToGUID(classId);
    m_serverName = progId;
}

QString SDCOMConnection::ServerGUIDNet() const
{
    return guidText(m_serverGuidNet);
}

void SDCOMConnection::SetServerGUIDNet(const QString &guid)
{
    if (!m_loading)
        SetConnected(false);
    m_serverGuidNet = guidOf(guid);
    if (!isZero(m_serverGuidNet)) {
        const QString progId = ClassIDToProgID(m_serverGuidNet);
        if (!progId.isEmpty())
            m_serverNameNet = progId;
    }
}

void SDCOMConnection::SetServerNameNet(const QString &progId)
{
    if (progId == m_serverNameNet)
        return;
    if (!m_loading)
        SetConnected(false);
    const QString classId = ProgIDToClassID(progId);
    m_serverGuidNet = classId.isEmpty() ? QUuid() : StringToGUID(classId);
    m_serverNameNet = progId;
}

QString SDCOMConnection::ComposedError(const QString &message) const
{
    const QString computer = m_computerName.trimmed();
    // A blank computer name, for example "  ", is shown as "LocalMachine"; otherwise the name is
    // printed untrimmed, as it was set.
    return QStringLiteral("SDCOM ") + m_name + QStringLiteral(". Non successful connection Server!") + CR + CR +
           QStringLiteral("ComputerName: ") + (computer.isEmpty() ? QStringLiteral("LocalMachine") : m_computerName) +
           CR + QStringLiteral("Server Name: ") + m_serverName + CR + CR + QStringLiteral("Error message:") + CR +
           message;
}

void SDCOMConnection::SetConnected(bool connected)
{
    // Asking for the state already held does nothing, which is why GetServer can call this before
    // each use.
    if (connected == Connected())
        return;
    try {
        if (connected)
            DoConnect();
        else
            DoDisconnect();
    } catch (const Exception &e) {
        throw Exception(ComposedError(e.message()));
    }
}

// Resolves the identity into a local ServerActivation, then chooses the transport. m_transport is
// set only by a successful activation, so after a failure Connected() stays false and a later call
// may try again.
void SDCOMConnection::DoConnect()
{
    ServerActivation a;
    a.computerName = m_computerName.trimmed();
    a.classId = m_serverGuid;
    a.progId = m_serverName;
    // The stored class id wins. Only when it is zero is the server name looked up, and the result
    // stays in the local copy, so each new connection consults the registry again.
    if (isZero(a.classId)) {
        if (m_serverName.trimmed().isEmpty())
            throw Exception(QStringLiteral("Cannot connect, %1 must contain a valid ServerName or ServerGUID").arg(m_name));
        const QString classId = ProgIDToClassID(m_serverName);
        if (classId.isEmpty())
            throw Exception(QStringLiteral("Invalid class string: %1 is not a registered program id").arg(m_serverName));
        a.classId = StringToGUID(classId);
    }
    if (a.progId.isEmpty())
        a.progId = ClassIDToProgID(a.classId);

    // An in-process component is considered only for this machine. If none is registered for the
    // class, control falls through to the remote factory, which then receives an empty computer
    // name.
    if (a.computerName.isEmpty()) {
        const auto it = inProcess().find(a.classId);
        if (it != inProcess().end()) {
            // Having a factory is not enough: the class registry must also know the class,
            // otherwise the connection is refused before any object is created.
            if (ClassIDToProgID(a.classId).isEmpty())
                throw Exception(QStringLiteral("Class not registered: %1").arg(GUIDToString(a.classId)));
            m_transport = std::make_unique<InProcessTransport>(it->second());
            return;
        }
    }
    if (!remoteFactory()) {
        if (a.computerName.isEmpty())
            throw Exception(QStringLiteral("Class not registered: %1 has no local component")
                                .arg(GUIDToString(a.classId)));
        throw Exception(QStringLiteral("No remote transport is available to reach %1").arg(a.computerName));
    }
    m_transport = remoteFactory()(a);
    if (!m_transport)
        throw Exception(QStringLiteral("The remote transport gave no server object"));
}

IAppServer &SDCOMConnection::ReportingServer()
{
    // The wrapper is made once per connection and holds a reference into m_transport, so the link
    // must be open here.
    if (!m_reporting)
        m_reporting = std::make_unique<LinkReportingServer>(
            m_transport->Server(), [this](const QString &message) { return ComposedError(message); });
    return *m_reporting;
}

void SDCOMConnection::DoDisconnect()
{
    // The wrapper goes first because it refers to the transport's server. Moving the transport
    // into a local then makes Connected() false before its destructor runs.
    m_reporting.reset();
    std::unique_ptr<IAppServerTransport> transport = std::move(m_transport);
    transport.reset();
}

IAppServer &SDCOMConnection::AppServer()
{
    if (!m_transport)
        throw Exception(QStringLiteral("SDCOM %1 is not connected").arg(m_name));
    return ReportingServer();
}

IAppServer &SDCOMConnection::GetServer()
{
    SetConnected(true);
    return ReportingServer();
}
