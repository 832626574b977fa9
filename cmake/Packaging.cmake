# `cpack -G DEB` in the build folder (or the `package` target) makes
# hmr_VERSION_ARCH.deb of what `cmake --install` puts in place, under /usr.
# Its dependencies are read off the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hmr)
set(CPACK_PACKAGE_VENDOR "HMR maintainers")
set(CPACK_PACKAGE_CONTACT "HMR maintainers <maintainers@users.noreply.c-seed-dc15b6ba.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the past logs of the Hamaru bulletin board")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "HMR imports the past-log files of the Hamaru web bulletin board (CP932 text\n"
    "files) into a local store and shows their messages as a tree of categories,\n"
    "threads and replies. Messages whose title or content holds phrases joined by\n"
    "AND and OR are listed in a sortable table. hmr-cli does the same store work\n"
    "from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' Japanese text and Qt's own texts in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk, fonts-ipafont-mincho, qt6-translations-l10n")
include(CPack)
