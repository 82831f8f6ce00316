/*
 * Builds a connected RemoteAppServer from an SDCOMConnection activation and owns it behind
 * IAppServerTransport, so the session lasts as long as the transport.
 */
#include "rpc/RemoteTransport.h"

#include "platform/Registry.h"

namespace {

class RemoteTransport : public IAppServerTransport {
public:
    explicit RemoteTransport(RemoteOptions options) : m_server(std::move(options)) { m_server.connect(); }
    IAppServer &Server() override { return m_server; }

private:
    RemoteAppServer m_server;
};

} // namespace

std::unique_ptr<IAppServerTransport> CreateRemoteTransport(const ServerActivation &activation)
{
    // A null class id travels as an empty string, which the server leaves out of its match, so the
    // program id alone decides.
    const QString guid = activation.classId.isNull() ? QString() : GUIDToString(activation.classId);
    return std::make_unique<RemoteTransport>(
        RemoteOptions::configured(activation.computerName, activation.progId, guid));
}

void InstallRemoteTransport()
{
    SDCOMConnection::SetRemoteTransportFactory(CreateRemoteTransport);
}
