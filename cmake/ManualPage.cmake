# The manual page as installed: doc/orvantis.1 with the project's version in
# its header, in place of @ORVANTIS_VERSION@.
#   cmake -DSOURCE=doc/orvantis.1 -DOUTPUT=... -DVERSION=1.0.0 -P ManualPage.cmake
file(READ "${SOURCE}" page)
string(REPLACE "@ORVANTIS_VERSION@" "${VERSION}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
