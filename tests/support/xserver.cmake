# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# The private X server launcher, shared by the tests and the benchmarks: whichever of
# them is configured first defines it.
if(NOT TARGET flickbin_xserver)
  add_library(flickbin_xserver STATIC ${CMAKE_CURRENT_LIST_DIR}/xserver.cpp ${CMAKE_CURRENT_LIST_DIR}/xserver.h)
  target_include_directories(flickbin_xserver PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(flickbin_xserver PUBLIC Qt6::Core PRIVATE flickbin_warnings)
endif()
