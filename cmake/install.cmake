# Where the deliverables are installed, and the helpers each folder installs its own
# targets with. An installed tree is relocatable: every RUNPATH is relative to
# $ORIGIN, and the package files find the prefix relative to themselves.
#
#   bin/                 the user programs
#   lib/                 the product's libraries (versioned, with SONAME)
#   lib/qrvlx/           private: the runtime libraries and the product's own programs,
#                        out of the loader's search path (runtime file names such as
#                        libgc.so clash with the system's)
#   include/qrvlx/       the public headers
#   share/qrvlx/         prompts, the example's sources, a sample qrvlx.ini
#   lib/cmake/qrvlx/, lib/pkgconfig/

set(QRVLX_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/qrvlx)
set(QRVLX_DATADIR ${CMAKE_INSTALL_DATADIR}/qrvlx)
set(QRVLX_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qrvlx)
set(QRVLX_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The same folders in the build tree, which is laid out alike.
set(QRVLX_BUILD_PRIVATE_LIBDIR ${CMAKE_BINARY_DIR}/${QRVLX_PRIVATE_LIBDIR})
set(QRVLX_BUILD_DATADIR ${CMAKE_BINARY_DIR}/${QRVLX_DATADIR})

# The sanitizer flags a consumer of a sanitized build must compile and link with.
set(QRVLX_SANITIZER_FLAGS)
if(QRVLX_SANITIZE STREQUAL "thread")
  set(QRVLX_SANITIZER_FLAGS -fsanitize=thread)
elseif(QRVLX_SANITIZE)
  set(QRVLX_SANITIZER_FLAGS -fsanitize=address,undefined)
endif()

# The path from one installed folder to another, both relative to the prefix.
function(qrvlx_relative_path out from to)
  file(RELATIVE_PATH rel /${from} /${to})
  string(REGEX REPLACE "/$" "" rel "${rel}")
  if(rel STREQUAL "")
    set(rel .)
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# The RUNPATH of a file installed in `folder`: the product's library folder. The build
# tree is laid out alike, so its files carry the same RUNPATH: no path of the build
# machine, and none of the ':' padding CMake leaves for rewriting at install, which
# the loader reads as the current folder.
function(qrvlx_origin_rpath out folder)
  qrvlx_relative_path(rel ${folder} ${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL ".")
    set(${out} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  endif()
endfunction()

# qrvlx_install_programs(TARGET...): user programs, in bin/.
function(qrvlx_install_programs)
  qrvlx_origin_rpath(rpath ${CMAKE_INSTALL_BINDIR})
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()

# qrvlx_install_library(TARGET [EXPORT NAME] [PKGCONFIG "description"]): a product
# library in lib/, versioned with the project. EXPORT puts it in the CMake package as
# qrvlx::NAME; PKGCONFIG writes a pkg-config file of the library's own name for it.
function(qrvlx_install_library target)
  cmake_parse_arguments(A "" "EXPORT;PKGCONFIG" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  set(export)
  if(A_EXPORT)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${A_EXPORT})
    set(export EXPORT qrvlx-targets)
    if(NOT TARGET qrvlx::${A_EXPORT})
      add_library(qrvlx::${A_EXPORT} ALIAS ${target})
    endif()
    # What a consumer needs: the installed headers, the language level, and the
    # sanitizer runtime when the library was built with one.
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC cxx_std_23)
    if(QRVLX_SANITIZER_FLAGS)
      target_link_options(${target} INTERFACE $<INSTALL_INTERFACE:${QRVLX_SANITIZER_FLAGS}>)
    endif()
  endif()
  install(TARGETS ${target} ${export} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(A_PKGCONFIG)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    qrvlx_relative_path(QRVLX_PC_PREFIX ${QRVLX_PKGCONFIGDIR} .)
    set(QRVLX_PC_NAME ${name})
    set(QRVLX_PC_DESCRIPTION ${A_PKGCONFIG})
    list(JOIN QRVLX_SANITIZER_FLAGS " " QRVLX_PC_SANITIZE)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/package/library.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${QRVLX_PKGCONFIGDIR})
  endif()
endfunction()

# qrvlx_install_private_library(TARGET [LINKS name...]): a library the product loads
# by name from lib/qrvlx/ (a runtime), with the other file names it is loaded under:
# links in the target's build folder, installed as links.
function(qrvlx_install_private_library target)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  qrvlx_origin_rpath(rpath ${QRVLX_PRIVATE_LIBDIR})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QRVLX_BUILD_PRIVATE_LIBDIR} INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} LIBRARY DESTINATION ${QRVLX_PRIVATE_LIBDIR})
  foreach(link IN LISTS A_LINKS)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${target}> ${QRVLX_BUILD_PRIVATE_LIBDIR}/${link}
      VERBATIM)
    install(FILES ${QRVLX_BUILD_PRIVATE_LIBDIR}/${link} DESTINATION ${QRVLX_PRIVATE_LIBDIR})
  endforeach()
endfunction()
