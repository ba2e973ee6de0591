# `cmake --install`: the program in bin/, the assets tree the build assembled in share/tunelet/ (the program
# looks there, beside itself) with the screenshots the build drew, the desktop entry, icon and AppStream file
# where desktops and software centres look for them, and the manual page.
include(GNUInstallDirs)

if(TARGET tunelet)
  install(TARGETS tunelet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${TUNELET_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tunelet)
if(TUNELET_SCREENSHOTS_DIR)
  install(DIRECTORY ${TUNELET_SCREENSHOTS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tunelet/screenshots)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/tunelet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/tunelet.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TUNELET_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TUNELET_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
