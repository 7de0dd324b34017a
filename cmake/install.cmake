# `make install` (or `cmake --install`): the program, its launcher in the applications menu, its
# icons in the hicolor theme and its AppStream description. DESTDIR is honoured by cmake --install.
include(GNUInstallDirs)

set(MB_DESKTOP_DIR "${CMAKE_BINARY_DIR}/desktop")
configure_file(data/desktop/mira-bou.metainfo.xml.in "${MB_DESKTOP_DIR}/${MB_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS mira-bou RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The launcher names the program by its full path, which is known only once the prefix given to
# `cmake --install --prefix` is: the entry is written at install time.
install(CODE "
  set(MB_APP_ID \"${MB_APP_ID}\")
  set(MB_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mira-bou\")
  configure_file(\"${CMAKE_SOURCE_DIR}/data/desktop/mira-bou.desktop.in\" \"${MB_DESKTOP_DIR}/${MB_APP_ID}.desktop\" @ONLY)
")
install(FILES "${MB_DESKTOP_DIR}/${MB_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${MB_DESKTOP_DIR}/${MB_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(MB_HICOLOR "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(icon IN ITEMS "32x32:32x32" "128x128:128x128" "256x256:128x128@2x" "128x128@2:128x128@2x")
  string(REPLACE ":" ";" parts "${icon}")
  list(GET parts 0 theme_size)
  list(GET parts 1 file)
  install(FILES data/icons/${file}.png DESTINATION ${MB_HICOLOR}/${theme_size}/apps RENAME ${MB_APP_ID}.png)
endforeach()
