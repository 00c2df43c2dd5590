# `cmake --install build [--prefix P]`: the executable in P/bin, its companion
# files in P/share/tessaloop (where the program looks when nothing lies
# beside it), the desktop entry, the icons, the AppStream metainfo, the
# manual page, the copyright file and the changelog.
set(TESSALOOP_DATA share/tessaloop)
# Installing (and cpack, which installs first) takes what is built and builds
# nothing: the Makefile builds what it installs, and a package would not wait
# for the tests to build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Folders as Debian wants them, whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS tessaloop RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/assets/HAND-M.CUR ${PROJECT_SOURCE_DIR}/assets/drag.ico
  DESTINATION ${TESSALOOP_DATA})
# Whatever the build put there; the skin only when one was added.
install(DIRECTORY ${TESSALOOP_OUT_DIR}/Samples DESTINATION ${TESSALOOP_DATA} OPTIONAL)
install(DIRECTORY ${TESSALOOP_OUT_DIR}/x DESTINATION ${TESSALOOP_DATA} OPTIONAL)
# The entry's Exec is written for the prefix installed to (cmake/InstallDesktopEntry.cmake).
install(CODE "set(TESSALOOP_ENTRY_SOURCE [[${PROJECT_SOURCE_DIR}/assets/${TESSALOOP_APPLICATION_ID}.desktop]])
set(TESSALOOP_ENTRY_WORK [[${CMAKE_BINARY_DIR}/install-entry]])")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/assets/tessaloop.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/tessaloop-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tessaloop.png)
endforeach()
install(FILES ${TESSALOOP_METAINFO} DESTINATION share/metainfo)
install(FILES ${TESSALOOP_DOCS_DIR}/tessaloop.1.gz DESTINATION share/man/man1)
install(FILES ${TESSALOOP_DOCS_DIR}/copyright ${TESSALOOP_DOCS_DIR}/changelog.gz DESTINATION share/doc/tessaloop)
