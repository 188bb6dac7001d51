# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run while installing: writes the desktop entry with the installed executable's
# absolute path, then installs it. In: ENTRY_IN, ENTRY_OUT, EXECUTABLE (relative to
# the prefix).
set(exec "${CMAKE_INSTALL_PREFIX}/${EXECUTABLE}")
# A path with characters the Exec key reserves is quoted: inside the quotes ", `, $ and
# \ take a backslash, and the value's own escaping then doubles every backslash.
if(exec MATCHES "[^A-Za-z0-9_./+,:@=-]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" FLICKBIN_EXEC "${exec}")
# Qt names the window's class (WM_CLASS) after the application, by default the
# executable's name; docks match the window to this entry by it.
get_filename_component(FLICKBIN_WM_CLASS "${EXECUTABLE}" NAME)
configure_file("${ENTRY_IN}" "${ENTRY_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${ENTRY_OUT}")
