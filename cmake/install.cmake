# `cmake --install`: the program in bin/, the assets tree the build assembled in share/tunelet/ (the program
# looks there, beside itself), the desktop entry and icon where desktops look for them, and the manual page.
include(GNUInstallDirs)

if(TARGET tunelet)
  install(TARGETS tunelet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${TUNELET_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tunelet)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/tunelet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/tunelet.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TUNELET_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
