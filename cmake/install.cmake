# The package hosts build against: a CMake package (find_package(vs_wpg) with the imported
# targets vs_wpg::headers, vs_wpg::hostutil, vs_wpg::hostcore and vs_wpg::filter, the module)
# and a pkg-config file (vs_wpg.pc, whose variable `filter` is the module's path).
include(CMakePackageConfigHelpers)
set(WPG_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vs_wpg)

install(EXPORT vs_wpg_targets NAMESPACE vs_wpg:: FILE vs_wpgTargets.cmake
        DESTINATION ${WPG_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vs_wpgConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/vs_wpgConfig.cmake
                              INSTALL_DESTINATION ${WPG_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_INCLUDEDIR WPG_INSTALL_FILTERDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vs_wpgConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vs_wpgConfig.cmake ${CMAKE_BINARY_DIR}/vs_wpgConfigVersion.cmake
        DESTINATION ${WPG_CMAKE_DIR})

# The pkg-config file names absolute paths, so it is written when installing, under the prefix
# of that install (cmake --install --prefix P included).
set(WPG_PC_PREFIX "@prefix@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vs_wpg.pc.in ${CMAKE_BINARY_DIR}/vs_wpg.pc.in @ONLY)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/vs_wpg.pc.in\" \"${CMAKE_BINARY_DIR}/pkgconfig/vs_wpg.pc\"
                 @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/pkgconfig/vs_wpg.pc\")
")
