# What `cmake --install` puts where: the two programs, the handbook, the
# example documents, the desktop entry with its AppStream metadata and icon,
# and the manual pages. The program looks for its handbook in docs/en/ of
# the working directory first, then in <bindir>/../share/mero3k/docs/en/.
include(GNUInstallDirs)

set(MERO3K_APP_ID io.github.mero3k.Mero3K)
set(MERO3K_DATADIR ${CMAKE_INSTALL_DATADIR}/mero3k)

# The window program comes with the GUI; trees without it install the rest.
if(TARGET mero3k)
  install(TARGETS mero3k RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS mero3k-render mero3k-sweep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The handbook links the examples as ../../examples/, so both keep their
# places relative to each other.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/en/ DESTINATION ${MERO3K_DATADIR}/docs/en)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${MERO3K_DATADIR}/examples)

install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/${MERO3K_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/${MERO3K_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/icons/mero3k.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${MERO3K_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/mero3k.1 ${PROJECT_SOURCE_DIR}/docs/man/mero3k-render.1
  ${PROJECT_SOURCE_DIR}/docs/man/mero3k-sweep.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
