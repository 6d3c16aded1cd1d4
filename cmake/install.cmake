include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/qox)

install(DIRECTORY include/qox TYPE INCLUDE)
install(TARGETS qox qox_kernels qox_core EXPORT qox)
install(EXPORT qox NAMESPACE qox:: FILE qoxConfig.cmake DESTINATION ${package_dir})

write_basic_package_version_file(qoxConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qoxConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own place, so the installed tree can be moved.
file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/qox.pc.in qox.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qox.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
