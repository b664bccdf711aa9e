# The Debian package, made by CPack from the install rules of a build tree (scripts/package.sh):
# no second compile. Its Depends come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plattero)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "${PLATTERO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamp batches of PDF files with text, pictures and lines")
set(CPACK_PACKAGE_DESCRIPTION "Plattero stamps batches of PDF files: text stamps with live fields (page
numbers, dates, file names, Bates numbers), picture stamps and line stamps, at
nine positions with offsets and any rotation, above or below the page content.
The changes are appended to each file as an incremental update, so the
original bytes stay untouched; encrypted files stay encrypted.

This package holds the desktop program plattero and the command-line program
plattero-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/corvane/plattero")
# The CMaps of Chinese, Japanese and Korean text that is not embedded; xdg-open shows the help.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "poppler-data, xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
