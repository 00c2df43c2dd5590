# Run by `cmake --install` (and by cpack): installs the desktop entry with an
# Exec that names the installed executable by its full path. The desktop
# ignores an entry whose program it cannot find, and its PATH seldom holds a
# prefix such as /opt/tessaloop or ~/.local. Under /usr the bare name is
# found anyway and stays. Needs TESSALOOP_ENTRY_SOURCE (the entry as
# committed) and TESSALOOP_ENTRY_WORK (a folder of the build).
cmake_policy(VERSION 3.25)
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
set(executable "${prefix}/bin/tessaloop")
if(prefix STREQUAL "/usr")
  set(exec "tessaloop")
elseif(executable MATCHES "^[A-Za-z0-9/._+@-]+$")
  set(exec "${executable}")
else()
  # The desktop entry's quoting: within double quotes, " ` $ and \ take a
  # backslash; the key's value then escapes each backslash once more, and a
  # % is written twice, quoted or not.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${executable}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(exec "\"${quoted}\"")
endif()

file(READ "${TESSALOOP_ENTRY_SOURCE}" entry)
string(FIND "${entry}" "\nExec=tessaloop " at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TESSALOOP_ENTRY_SOURCE} has no line \"Exec=tessaloop ...\" to point at ${executable}")
endif()
string(REPLACE "\nExec=tessaloop " "\nExec=${exec} " configured "${entry}")
get_filename_component(name "${TESSALOOP_ENTRY_SOURCE}" NAME)
# One folder for each destination: installs may run side by side (the tests
# install while cpack does).
string(MD5 destination "$ENV{DESTDIR}${prefix}")
set(written "${TESSALOOP_ENTRY_WORK}/${destination}/${name}")
file(WRITE "${written}" "${configured}")
# file(INSTALL) honours DESTDIR and lists the file in the install manifest,
# which `make uninstall` reads.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${written}")
