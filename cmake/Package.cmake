# The Debian package: cpack -G DEB in a build directory makes kvtw_<version>_<arch>.deb of what
# cmake --install puts under /usr, stripped (kvtw stamped again, see the install rules), its
# dependencies on shared libraries found by dpkg-shlibdeps (from dpkg-dev; it needs file too).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvtw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KVTW developers <kvtw@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "serial-line terminal for modems, bulletin boards and serial consoles")
set(CPACK_PACKAGE_DESCRIPTION
    "KVTW reaches modems, bulletin-board hosts and the serial consoles of boards and routers
through an 80 x 25 colour ANSI screen, or a VT (xterm) terminal of any size with UTF-8. It has
a dialing directory, F1-F8 macros, XMODEM/YMODEM file transfer, logging, a history of what
scrolled off, and a virtual modem that dials telnet hosts. The companion command dtr raises,
lowers or reports the DTR line of a serial port.")
# Installed with DESTDIR under the prefix the files name: the desktop entry's Exec, the bin/
# links and the compiled terminal description are worked out for /usr, not for the staging
# directory.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The font of the ANSI screen (the code page 437 console font) and of the VT terminal; the
# Chinese, Japanese and Korean glyphs the VT terminal falls back to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "console-data, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-wqy-microhei, bash-completion")
include(CPack)
