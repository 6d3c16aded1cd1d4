include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/qox)

install(DIRECTORY include/qox TYPE INCLUDE)
install(TARGETS qox qox_kernels qox_core EXPORT qox)
install(EXPORT qox NAMESPACE qox:: FILE qoxConfig.cmake DESTINATION ${package_dir})

write_basic_package_version_file(qoxConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qoxConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own place, so the installed tree can be moved. It is written
# into a folder of its own, so that the one at the top of the build tree can describe the build tree.
file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
set(pc_prefix "\${pcfiledir}/${pkgconfig_to_prefix}")
set(pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
set(pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
set(pc_rpath "")
configure_file(cmake/qox.pc.in install/qox.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/install/qox.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The build tree is a package too, where it stands: `find_package(qox)` with this folder in CMAKE_PREFIX_PATH,
# or pkg-config with it in PKG_CONFIG_PATH. Its libraries are not installed anywhere, so the pkg-config file
# records their folder as the program's run-time path, as CMake does for the programs it builds here.
export(EXPORT qox NAMESPACE qox:: FILE qoxConfig.cmake)
set(pc_prefix ${PROJECT_BINARY_DIR})
set(pc_includedir ${PROJECT_SOURCE_DIR}/include)
set(pc_libdir ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(pc_rpath "-Wl,-rpath,\${libdir} ")
configure_file(cmake/qox.pc.in qox.pc @ONLY)
