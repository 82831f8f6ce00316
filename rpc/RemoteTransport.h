#pragma once
// The remote transport of SDCOMConnection: when a connection has a
// ComputerName, the class is activated on zelta-appserver at that
// "host[:port]" over gRPC, with TLS and deadlines as RemoteOptions::configured
// reads them. Programs that reach a remote server call
// InstallRemoteTransport() once at start.

#include "data/USDCOMConnection.h"
#include "rpc/RemoteAppServer.h"

// The transport for one activation: connects at once (ERemoteConnection when
// the server cannot be reached, Exception when it refuses the class).
std::unique_ptr<IAppServerTransport> CreateRemoteTransport(const ServerActivation &activation);

// Makes CreateRemoteTransport the remote transport of every SDCOMConnection.
void InstallRemoteTransport();
