# What the installed program carries beside itself for the desktop and its
# user: the AppStream metainfo, the manual page, the copyright file and the
# changelog. The version comes from project(), the releases from NEWS.md.
include(${CMAKE_CURRENT_LIST_DIR}/NewsReleases.cmake)

set(TESSALOOP_MAINTAINER "Tessaloop developers <${TESSALOOP_SUPPORT_ADDRESS}>")
set(TESSALOOP_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(TESSALOOP_METAINFO ${TESSALOOP_DOCS_DIR}/${TESSALOOP_APPLICATION_ID}.metainfo.xml)

tessaloop_news_releases(${PROJECT_SOURCE_DIR}/NEWS.md
  PACKAGE tessaloop MAINTAINER "${TESSALOOP_MAINTAINER}"
  METAINFO TESSALOOP_METAINFO_RELEASES CHANGELOG TESSALOOP_CHANGELOG
  NEWEST_VERSION TESSALOOP_NEWS_VERSION NEWEST_DATE TESSALOOP_RELEASE_DATE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
# The test version_agrees fails on this too; the warning says it at once.
if(NOT TESSALOOP_NEWS_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "NEWS.md's newest release is ${TESSALOOP_NEWS_VERSION}, project() says ${PROJECT_VERSION}")
endif()

configure_file(${PROJECT_SOURCE_DIR}/assets/${TESSALOOP_APPLICATION_ID}.metainfo.xml.in ${TESSALOOP_METAINFO} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/tessaloop.1.in ${TESSALOOP_DOCS_DIR}/tessaloop.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${TESSALOOP_DOCS_DIR}/copyright @ONLY)
# Written only when it changes, so the compressed copy is not made again at
# every configure.
file(CONFIGURE OUTPUT ${TESSALOOP_DOCS_DIR}/changelog CONTENT "@TESSALOOP_CHANGELOG@" @ONLY)

# Debian wants both compressed at the highest level, without a name or time
# inside (-n), so the same text makes the same bytes.
set(compressed)
foreach(doc tessaloop.1 changelog)
  add_custom_command(OUTPUT ${TESSALOOP_DOCS_DIR}/${doc}.gz
    COMMAND gzip -9nkf ${doc}
    DEPENDS ${TESSALOOP_DOCS_DIR}/${doc}
    WORKING_DIRECTORY ${TESSALOOP_DOCS_DIR}
    VERBATIM)
  list(APPEND compressed ${TESSALOOP_DOCS_DIR}/${doc}.gz)
endforeach()
add_custom_target(tessaloop_docs ALL DEPENDS ${compressed})
