#pragma once
// The case documents on disk and over HTTP: each company's PDF files in a
// folder of its own below the documents root, served at
// GET WSWF/Documentos/<name> to a session of that company.
//
// A name a client sends is a plain file name of the company's folder: letters,
// digits, '_', '-' and '.', not starting with '.', ending in ".pdf". No
// separators, no "..", no absolute path; and the file, its links followed,
// must lie inside the folder.

#include <QString>

namespace WfDocuments {

// The request path of the documents ("/WSWF/Documentos/").
QString PathPrefix();

// The folder of one company's documents below the root.
QString CompanyFolder(const QString &root, int company);

// The document name in a (decoded) request path: what follows the prefix;
// empty when the path does not start with it.
QString NameInPath(const QString &path);

// Whether `name` is a document name as above.
bool IsDocumentName(const QString &name);

enum class TLookup { Found, BadName, Missing };
struct TLocated {
    TLookup Result = TLookup::Missing;
    QString File;   // set when Found
};
// The file of document `name` of the company. BadName for a name that is not
// a document name or a file whose real place is outside the company's folder
// (a link out); Missing when there is no such regular file.
TLocated Locate(const QString &root, int company, const QString &name);

}  // namespace WfDocuments
