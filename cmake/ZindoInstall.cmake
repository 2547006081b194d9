# Installing Zindo on a cabinet: the two programs and the tools, the automation server's D-Bus
# activation file, a desktop entry for the screen setup and an autostart entry the owner can
# enable (copy it to ~/.config/autostart). The entries name the programs by their installed
# path, so they are written when installing, for the prefix installed to; a package build
# (CPack, below) installs with DESTDIR, so the entries name the package's prefix.
include(GNUInstallDirs)

install(TARGETS ZindoDisplay ZindoPlayer zindo-ctl zindo-msg zindo-effects-demo
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The COM servers for Windows programs under Wine (64-bit, 32-bit) that were built, and their
# install tool.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/apps/zindo-wine/zindo-wine DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ZINDO_WINE_DLL64)
  install(FILES ${ZINDO_WINE_DLL64} DESTINATION lib/zindo/wine/x86_64)
endif()
if(ZINDO_WINE_DLL32)
  install(FILES ${ZINDO_WINE_DLL32} DESTINATION lib/zindo/wine/i686)
endif()

set(ZINDO_DATA_IN "${CMAKE_SOURCE_DIR}/data")
install(CODE "
  set(ZINDO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(ZINDO_SHARE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  foreach(entry
          \"org.zindo.ZindoPlayer.service|dbus-1/services\"
          \"zindo-setup.desktop|applications\"
          \"zindo-display-autostart.desktop|zindo/autostart\")
    string(REPLACE \"|\" \";\" parts \"\${entry}\")
    list(GET parts 0 name)
    list(GET parts 1 folder)
    message(STATUS \"Installing: \${ZINDO_SHARE}/\${folder}/\${name}\")
    configure_file(\"${ZINDO_DATA_IN}/\${name}.in\" \"\${ZINDO_SHARE}/\${folder}/\${name}\" @ONLY)
  endforeach()
")

# ./zindo package: a .deb of the release build, installed under /usr.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zindo")
set(CPACK_PACKAGE_VENDOR "Zindo")
set(CPACK_PACKAGE_CONTACT "Zindo maintainers <zindo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drives the extra screens of a virtual pinball cabinet")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_FILE_NAME "zindo")
include(CPack)
