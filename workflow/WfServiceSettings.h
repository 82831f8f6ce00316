#pragma once
// Where the workflow service is and how it is reached, from the section
// [Workflow] of $ZELTA_ROOT/appclient.ini:
//
//   [Workflow]
//   Namespace=urn:zelta:wswf/          ; XML namespace of the service's elements
//   DefaultServer=http://srv:8095/     ; used when a company has no address
//   CaFile=/etc/zelta/ca.pem           ; extra authority for https addresses
//   TimeoutMs=60000                    ; deadline of one call
//
// Every key has a default; ZELTA_WORKFLOW_CA overrides CaFile.

#include <QString>

struct TWfServiceSettings {
    QString Namespace;
    QString DefaultServer;
    QString CaFile;
    int TimeoutMs = 60000;

    static QString DefaultNamespace();
    static QString DefaultServerAddress();
    // The settings as the data root's appclient.ini has them now.
    static TWfServiceSettings Read();
};
