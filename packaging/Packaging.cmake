# Installation (cmake --install) and the Debian packages (cpack -G DEB):
# veltrix-monitor, for a server, holds the headless monitor, qxdbf, the
# point-of-sale schema, the systemd unit and the service's configuration,
# and needs no Qt GUI library; veltrix-monitor-gui adds the monitor with
# its window and tray icon.
include(GNUInstallDirs)

if(TARGET veltrix-monitor)
  install(TARGETS veltrix-monitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
  install(TARGETS veltrix-monitor-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
endif()
install(TARGETS qxdbf-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
# qxdbf's manual page, compressed as Debian keeps them (gzip -n: no name or
# time stamp inside, so the package builds the same twice), and its bash
# completion.
find_program(VELTRIX_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/qxdbf.1.gz
                   COMMAND sh -c "${VELTRIX_GZIP} -9n -c \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/qxdbf.1
                           ${PROJECT_BINARY_DIR}/qxdbf.1.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/qxdbf.1 VERBATIM)
add_custom_target(qxdbf-man ALL DEPENDS ${PROJECT_BINARY_DIR}/qxdbf.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/qxdbf.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qxdbf.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qxdbf COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/schema/pos.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrix-monitor
        COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltrix-monitor.service DESTINATION lib/systemd/system
        COMPONENT headless)
# An absolute path: the configuration lives in /etc whatever the prefix. It
# may hold ISC_PASSWORD: readable by root and, once postinst gives it the
# group, by the service's user only.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltrix-monitor.conf DESTINATION /etc/veltrix-monitor
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT headless)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrix-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Veltrix Monitor maintainers <maintainers@veltrix-monitor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bridge between legacy DBF stock tables and a Firebird point of sale")
set(CPACK_PACKAGE_DESCRIPTION
    "Copies sellers, users, Z-reductions and NFC-e invoices into legacy dBase III tables, mirrors the legacy catalogue into the point-of-sale product table and moves new sales into the legacy sales table, side by side with the legacy programs. Includes qxdbf, a command-line look into DBF tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TARGET veltrix-monitor-gui)
  set(CPACK_COMPONENTS_ALL headless gui)
else()
  set(CPACK_COMPONENTS_ALL headless)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The client library and the embedded engine it loads for local database
# paths, and Qt Core for the event loop; declared by name so that building
# the package needs no dpkg-dev.
set(CPACK_DEBIAN_HEADLESS_PACKAGE_NAME veltrix-monitor)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libfbclient2 (>= 3.0), firebird3.0-server-core (>= 3.0), libqt6core6 (>= 6.2), adduser")
set(CPACK_DEBIAN_HEADLESS_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm
    ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME veltrix-monitor-gui)
set(CPACK_DEBIAN_GUI_DESCRIPTION "Veltrix Monitor in its window, with a tray icon")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "veltrix-monitor (= ${PROJECT_VERSION}), libqt6core6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6widgets6 (>= 6.2)")
include(CPack)

# The package test builds the package from this tree, so it runs in the
# plain build only (a sanitized program is no program to ship).
if(NOT VELTRIX_SANITIZE AND NOT VELTRIX_FUZZ AND TARGET veltrix-monitor)
  find_program(VELTRIX_DPKG_DEB dpkg-deb)
  if(VELTRIX_DPKG_DEB)
    add_test(NAME PackageTest COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/package_test.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(PackageTest PROPERTIES TIMEOUT 300)
  endif()
endif()
