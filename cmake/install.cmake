# Installing lays out the program folder under the prefix as the build
# does in build/bin: <prefix>/lib/bwpos holds bwpos, its libraries (found
# through the run path $ORIGIN), the base folders RAZAVUR and ROVAZERI (which
# bwpsbase finds beside itself) and the tools; <prefix>/bin/bwpos links to
# the program there. Programs of others build against the public headers in
# <prefix>/include/bwpos with find_package(bwps) (bwps::bwpsbase,
# bwps::recman) or pkg-config (bwpsbase, recman).
include(CMakePackageConfigHelpers)

# The programs and tools of the program folder.
install(TARGETS bwpos bwpos-authorizer mkfmtdf fmtp recman-shell
  RUNTIME DESTINATION ${BWPS_INSTALL_PROGRAMDIR})

# The libraries others link, with their headers' folder, as one package.
install(TARGETS recman RuDeRivi DuVaVedu bwpsbase bwps_message_names
  EXPORT bwpsTargets
  LIBRARY DESTINATION ${BWPS_INSTALL_PROGRAMDIR}
  INCLUDES DESTINATION ${BWPS_INSTALL_INCLUDEDIR})
# The libraries the program loads by name.
install(TARGETS bwpos-1 duzo20 BWOffice BwPoOffi DuVoDod
  LIBRARY DESTINATION ${BWPS_INSTALL_PROGRAMDIR})

# The base folders as the build wrote them: from the copy nothing runs in
# (tools/CMakeLists.txt), never from the program folder, where the build's
# programs and tests leave a company list, stations, drawers, window
# positions, logs and markers.
install(DIRECTORY ${BWPS_BASEFILES_STAGE}/RAZAVUR ${BWPS_BASEFILES_STAGE}/ROVAZERI
  DESTINATION ${BWPS_INSTALL_PROGRAMDIR})

# <prefix>/bin/bwpos: a relative link, so that the prefix may move (and
# the prefix given to cmake --install counts).
file(RELATIVE_PATH BWPS_PROGRAM_LINK /p/${CMAKE_INSTALL_BINDIR} /p/${BWPS_INSTALL_PROGRAMDIR}/bwpos)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  message(STATUS \"Installing: \${bin}/bwpos -> ${BWPS_PROGRAM_LINK}\")
  file(CREATE_LINK \"${BWPS_PROGRAM_LINK}\" \"\${bin}/bwpos\" SYMBOLIC)")

# The public headers: the library's, the record manager's, the framework's
# and the lookup library's, and the ones the build writes. The test resets
# stay out.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/bwps DESTINATION ${BWPS_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN *.h)
install(FILES
  ${CMAKE_SOURCE_DIR}/platform/recman/include/recman.h
  ${CMAKE_SOURCE_DIR}/platform/recman/include/recman_pages.h
  ${CMAKE_SOURCE_DIR}/platform/framework/include/fx.h
  ${CMAKE_SOURCE_DIR}/platform/lookup/include/lookup.h
  ${CMAKE_SOURCE_DIR}/platform/encoding/include/text_encoding.h
  DESTINATION ${BWPS_INSTALL_INCLUDEDIR})
install(FILES
  ${CMAKE_BINARY_DIR}/generated/include/bwps/message_names.h
  ${CMAKE_BINARY_DIR}/generated/include/bwps/string_names.h
  ${CMAKE_BINARY_DIR}/generated/include/bwps/right_names.h
  ${CMAKE_BINARY_DIR}/generated/include/bwps/version.h
  DESTINATION ${BWPS_INSTALL_INCLUDEDIR}/bwps)

# find_package(bwps)
set(BWPS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/bwps)
install(EXPORT bwpsTargets NAMESPACE bwps:: DESTINATION ${BWPS_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/bwpsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/bwpsConfig.cmake INSTALL_DESTINATION ${BWPS_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/bwpsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/bwpsConfig.cmake
  ${CMAKE_BINARY_DIR}/cmake/bwpsConfigVersion.cmake DESTINATION ${BWPS_CMAKE_DIR})

# pkg-config; the files find the prefix from their own folder.
file(RELATIVE_PATH BWPS_PC_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
foreach(pc bwpsbase recman)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The manual page, with the release in its heading and the program folder
# under the prefix the install is made to (cmake --install --prefix
# counts, DESTDIR does not show) in this library folder
# (lib/x86_64-linux-gnu/bwpos under /usr on Debian). It is written when
# the install runs, when that prefix is known.
install(CODE "
  if(IS_ABSOLUTE \"${BWPS_INSTALL_PROGRAMDIR}\")
    set(BWPS_MAN_PROGRAMDIR \"${BWPS_INSTALL_PROGRAMDIR}\")
  else()
    set(BWPS_MAN_PROGRAMDIR \"\${CMAKE_INSTALL_PREFIX}/${BWPS_INSTALL_PROGRAMDIR}\")
  endif()
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/host/bwpos.1.in\" \"${CMAKE_BINARY_DIR}/man/bwpos.1\" @ONLY)
  if(IS_ABSOLUTE \"${CMAKE_INSTALL_MANDIR}\")
    set(man \"${CMAKE_INSTALL_MANDIR}/man1\")
  else()
    set(man \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  endif()
  file(INSTALL DESTINATION \"\${man}\" TYPE FILE FILES \"${CMAKE_BINARY_DIR}/man/bwpos.1\")")
