# Run by CPack after it made the packages: CPack gives a Debian package that holds
# shared libraries in /usr/lib a postinst and a postrm calling ldconfig. The package
# keeps no maintainer scripts; its "triggers" file has dpkg run ldconfig instead, as
# Debian's own library packages do. Only the control member of each .deb is rebuilt
# without the two scripts; the data member is kept as it is.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(work ${package}.members)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/control)
  execute_process(COMMAND ar x ${package} WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB control_member RELATIVE ${work} ${work}/control.tar.*)
  file(GLOB data_member RELATIVE ${work} ${work}/data.tar.*)
  if(NOT control_member STREQUAL "control.tar.gz")
    message(FATAL_ERROR "${package}: expected a gzip control member, found ${control_member}")
  endif()
  execute_process(COMMAND tar -xzf ${work}/control.tar.gz -C ${work}/control COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${work}/control/postinst ${work}/control/postrm)
  execute_process(COMMAND tar -czf ${work}/control.tar.gz --owner=root --group=root -C ${work}/control .
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${package})
  execute_process(COMMAND ar rc ${package} debian-binary control.tar.gz ${data_member}
    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${work})
endforeach()
