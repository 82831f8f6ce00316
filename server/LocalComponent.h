#pragma once
// The local server component: the server core created in-process by the
// connection (its class in the class registry), on the database that the
// server settings name (ServerSettings.h; by default the embedded SQLite file
// under the data root, created with the demo data on first use).

namespace LocalComponent {

inline constexpr const char *kProgId = "ZAzOredoBD.ZAzOredo";
inline constexpr const char *kClassId = "{F82C7D96-527C-48B0-B461-C2494B4D34EF}";
// The remote server, reached over the network.
inline constexpr const char *kRemoteProgId = "ZAzOredo.ZAzOredoDmr";
inline constexpr const char *kRemoteClassId = "{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}";

// Records both classes in the class registry when they are missing, and makes
// the local component creatable in this program. Called at start by the
// programs that hold a connection.
void RegisterServerClasses();

} // namespace LocalComponent
