# The Debian package: `cpack -G DEB` in the build folder, after a build
# (scripts/ci-package.sh builds it with Debian's hardening flags and checks
# it with lintian).  Its dependencies are computed from the binaries by
# dpkg-shlibdeps; the programs are stripped as Debian strips them (see
# packaging/CMakeLists.txt).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaron-explorer)
set(CPACK_PACKAGE_VENDOR "The Tessaron Explorer authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and exporter for FLX sprite archives")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tessaron-explorer)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tessaron Explorer authors <tessaron-explorer@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Browse the blocks and frames of the FLX sprite archives of a classic\ngame (such as shapes.flx), see each frame in the game's palette, and\nexport frames, blocks or whole archives as 8-bit BMP or PNG files,\nsprite sheets or raw records. Contains the viewer tessaron-explorer,\nthe command-line exporter tessaron-export, tessaron-import, which\nputs edited frames back into an archive, and tessaron-make-demo,\nwhich writes a demo archive.")
include(CPack)
