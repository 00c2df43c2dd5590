# `cmake --install build [--prefix P]`: the executable in P/bin, its companion
# files in P/share/tessaloop (where the program looks when nothing lies
# beside it), the desktop entry and the icons.
set(TESSALOOP_DATA share/tessaloop)
install(TARGETS tessaloop RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/assets/HAND-M.CUR ${PROJECT_SOURCE_DIR}/assets/drag.ico
  DESTINATION ${TESSALOOP_DATA})
# Whatever the build put there; the skin only when one was added.
install(DIRECTORY ${TESSALOOP_OUT_DIR}/Samples DESTINATION ${TESSALOOP_DATA} OPTIONAL)
install(DIRECTORY ${TESSALOOP_OUT_DIR}/x DESTINATION ${TESSALOOP_DATA} OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/assets/${TESSALOOP_APPLICATION_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/tessaloop.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/tessaloop-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tessaloop.png)
endforeach()
