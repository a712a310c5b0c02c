# Prints the Debian version of -DTEXT=...; fails on a text of no known form.
include("${CMAKE_CURRENT_LIST_DIR}/../../packaging/debian_version.cmake")
kestrix_debian_version("${TEXT}" version)
message("${version}")
