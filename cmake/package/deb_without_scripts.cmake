# Run by CPack after it made the packages: CPack gives a Debian package that holds
# shared libraries in /usr/lib a postinst and a postrm calling ldconfig. The package
# keeps no maintainer scripts; its "triggers" file has dpkg run ldconfig instead, as
# Debian's own library packages do. Each .deb is unpacked, the two scripts dropped,
# and packed again.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
