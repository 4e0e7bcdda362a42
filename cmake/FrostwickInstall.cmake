# Installing like any desktop program: both programs in bin/, their data in share/frostwick/
# (language files, report templates, help pages), the desktop entry with its icon and
# AppStream metainfo, the manual pages, bash completion for frostwick-cli and the udev rule
# for the adapters. CPack makes a Debian package of the same (cpack -G DEB in the build).
include(GNUInstallDirs)

set(fw_data_dir ${CMAKE_INSTALL_DATADIR}/frostwick)
set(fw_app_id org.frostwick.frostwick)

# Generated for the install: the manual pages (frostwick-cli's command section and its bash
# completion written by frostwick-cli itself from its help table) and the package's changelog,
# compressed as Debian ships them (gzip -n: the same bytes on every build).
set(fw_gen ${PROJECT_BINARY_DIR}/share)
configure_file(data/man/frostwick.1.in ${fw_gen}/frostwick.1 @ONLY)
add_custom_command(
  OUTPUT ${fw_gen}/frostwick-cli.1.gz ${fw_gen}/frostwick-cli.bash
         ${fw_gen}/frostwick.1.gz ${fw_gen}/changelog.gz
  COMMAND sh -c "\"$1\" --man | gzip -9n > frostwick-cli.1.gz" sh $<TARGET_FILE:frostwick-cli>
  COMMAND sh -c "\"$1\" --completion > frostwick-cli.bash" sh $<TARGET_FILE:frostwick-cli>
  COMMAND sh -c "gzip -9n < frostwick.1 > frostwick.1.gz"
  COMMAND sh -c "gzip -9n < \"$1\" > changelog.gz" sh ${PROJECT_SOURCE_DIR}/data/debian/changelog
  DEPENDS frostwick-cli ${fw_gen}/frostwick.1 ${PROJECT_SOURCE_DIR}/data/debian/changelog
  WORKING_DIRECTORY ${fw_gen}
  VERBATIM)
add_custom_target(frostwick-install-files ALL
  DEPENDS ${fw_gen}/frostwick-cli.1.gz ${fw_gen}/frostwick.1.gz ${fw_gen}/changelog.gz)

install(TARGETS frostwick-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET frostwick)
  install(TARGETS frostwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/desktop/${fw_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/desktop/${fw_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES data/desktop/${fw_app_id}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES data/icons/frostwick.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 64 128)
    install(FILES data/icons/frostwick-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME frostwick.png)
  endforeach()
  install(FILES ${fw_gen}/frostwick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${fw_gen}/frostwick-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${fw_gen}/frostwick-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME frostwick-cli)
install(FILES data/debian/copyright ${fw_gen}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/frostwick)

file(GLOB fw_install_languages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/lang/*.ini)
install(FILES ${fw_install_languages} DESTINATION ${fw_data_dir}/lang)
# Report templates and help pages: whatever the folders hold (nothing while they do not exist).
foreach(kind reports help)
  install(DIRECTORY data/${kind}/ DESTINATION ${fw_data_dir}/${kind} OPTIONAL)
endforeach()

# udev reads rules from <prefix>/lib/udev/rules.d for /usr (and /usr/local on most systems).
install(FILES data/udev/60-frostwick.rules DESTINATION lib/udev/rules.d)

# The Debian package.
set(CPACK_PACKAGE_NAME frostwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Frostwick")
set(CPACK_PACKAGE_CONTACT "Frostwick maintainers <maintainers@frostwick.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download, program and check 1-Wire temperature loggers")
# The long description in lines of at most 72 characters, as the package's control file wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Frostwick downloads, programs and analyses 1-Wire temperature loggers"
    "(DS1921 family, DS1922L/T/E, DS1923) for food and vaccine cold chains,"
    "through serial and USB 1-Wire adapters. frostwick-cli does the same"
    "work without windows.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The results database's drivers are plugins (loaded, not linked): SQLite is the default, a
# PostgreSQL server is optional; xdg-email hands messages to the desktop's mail program.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, libqt6sql6-psql, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
