# Installation and the two Debian packages (cmake --build build --target package):
# zelta-client (the host, the module, the companion libraries, desktop entry and
# icon) and zelta-appserver (the daemon and its systemd unit). Each package keeps
# the shared protocol library in a folder of its own, found through RUNPATH.
include(GNUInstallDirs)

set(client_dir lib/zelta-client)
set(server_dir lib/zelta-appserver)
set(pkg ${PROJECT_SOURCE_DIR}/packaging)

set_target_properties(zelta-host PROPERTIES INSTALL_RPATH /usr/${client_dir})
set_target_properties(DArOzoru PROPERTIES INSTALL_RPATH /usr/${client_dir})
set_target_properties(zelta-appserver PROPERTIES INSTALL_RPATH /usr/${server_dir})

install(TARGETS zelta-host RUNTIME DESTINATION ${client_dir} COMPONENT client)
install(TARGETS DArOzoru zelta_rpc_proto LIBRARY DESTINATION ${client_dir} COMPONENT client)
foreach(c ZOpParams ZOpError ZOpNota ZOpDReport ZOprGrafica ZOpGnFunci ZOpCorreo ZOpManRepo)
  set_target_properties(${c} PROPERTIES INSTALL_RPATH /usr/${client_dir})
  install(TARGETS ${c} LIBRARY DESTINATION ${client_dir} COMPONENT client)
endforeach()
# The host finds the module and the companions beside itself (its real path).
install(CODE "file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin)
  file(CREATE_LINK ../${client_dir}/zelta-host \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/zelta-host SYMBOLIC)"
  COMPONENT client)
install(FILES ${pkg}/zelta-host.desktop DESTINATION share/applications COMPONENT client)
install(FILES ${pkg}/zelta.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)

install(TARGETS zelta-appserver RUNTIME DESTINATION sbin COMPONENT appserver)
install(TARGETS zelta_rpc_proto LIBRARY DESTINATION ${server_dir} COMPONENT appserver)
install(FILES ${pkg}/zelta-appserver.service DESTINATION lib/systemd/system COMPONENT appserver)
install(FILES ${pkg}/appserver.ini DESTINATION /etc/zelta COMPONENT appserver)

# Documentation every package carries.
foreach(comp client appserver)
  set(doc share/doc/zelta-${comp})
  install(FILES ${pkg}/copyright DESTINATION ${doc} COMPONENT ${comp})
  set(changelog ${CMAKE_BINARY_DIR}/packaging/${comp}/changelog.gz)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/${comp})
  add_custom_command(OUTPUT ${changelog}
    COMMAND sh -c "printf 'zelta-${comp} (${PROJECT_VERSION}) stable; urgency=medium\\n\\n  * Release ${PROJECT_VERSION}.\\n\\n -- Zelta developers <zelta@example.org>  Fri, 25 Dec 2026 00:00:00 +0000\\n' | gzip -n -9 > ${changelog}"
    VERBATIM)
  add_custom_target(changelog_${comp} ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${doc} RENAME changelog.gz COMPONENT ${comp})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client appserver)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelta developers <zelta@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelta developers <zelta@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME zelta-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "Zelta human resources, unions module: the client
 The suite's host window, the unions module and its companion libraries
 (reports, graphs, merges, mail), with a desktop entry.")
set(CPACK_DEBIAN_APPSERVER_PACKAGE_NAME zelta-appserver)
set(CPACK_DEBIAN_APPSERVER_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_APPSERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_APPSERVER_DESCRIPTION "Zelta human resources, unions module: the application server
 The daemon that serves the unions module over gRPC on PostgreSQL or an
 embedded database, as a systemd service of its own system user.")
set(CPACK_DEBIAN_APPSERVER_PACKAGE_CONTROL_EXTRA
    ${pkg}/appserver/postinst ${pkg}/appserver/prerm ${pkg}/appserver/postrm ${pkg}/appserver/conffiles)
set(CPACK_DEBIAN_APPSERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
