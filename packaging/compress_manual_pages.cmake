# Run by CPack before it makes the Debian package (CPACK_PRE_BUILD_SCRIPTS):
# compresses the manual pages in the package's staging folder with gzip -9n,
# as Debian's policy has them (no name or time stamp inside, so that the
# same pages always make the same bytes).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/man[1-9]/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${page}")
  endif()
endforeach()
