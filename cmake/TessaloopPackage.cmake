# `make package` (cpack in the build folder): tessaloop_<version>_amd64.deb
# from the install rules, for Debian 12 and the Ubuntu releases that carry
# the same Qt and GStreamer. docs/architecture.md says why CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaloop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSALOOP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines as Debian shows them (at most 80 characters); cpack indents them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tessaloop skims a music collection. From each MP3 file it plays one short
section, a set number of seconds from a random start that fits in the file,
then moves on to another file, at random or in list order, until it is
stopped. Use it to audition and cull large libraries fast.

Files and whole folder trees are added from choosers or by dropping them on
the window's lists; sections follow each other without a gap. Hot keys, media
keys, the desktop's sound menu (MPRIS) and commands on the command line steer
the running copy. Optionally FLAC, Ogg Vorbis, Opus, AAC, WAV, AIFF and
WavPack files play too.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The libraries the executable links come from dpkg-shlibdeps. What it loads
# by name at run time is listed here: Qt's SQLite driver (the list store),
# and the GStreamer elements it builds (appsrc, appsink, audioconvert,
# audioresample, volume, uridecodebin in -base; id3demux, mpegaudioparse,
# mpg123audiodec and autoaudiosink in -good, which holds them all in the
# 1.22 Debian 12 ships; capsfilter and fakesink come with libgstreamer1.0-0).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good (>= 1.22)")
# The sound server's output, the other formats' decoders, a native Wayland window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pulseaudio, gstreamer1.0-libav, qt6-wayland")

# Installed under /usr through DESTDIR, so the install rules see the real
# prefix (the desktop entry keeps the bare program name there).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
