# Run by CPack on its staging tree just before packing it. Directories there are
# made with the builder's umask; Debian wants every one 0755 (the install
# commands already give the files theirs).
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
