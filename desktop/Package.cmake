# The Debian package, made by CPack from the install rules: `make package` (a Release build
# configured with RAMELO_PACKAGING and the prefix /usr) or `cpack -G DEB` in any build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ramelo)
set(CPACK_PACKAGE_VENDOR "The Ramelo developers")
set(CPACK_PACKAGE_CONTACT "The Ramelo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binaries link are found by dpkg-shlibdeps; what they load at run
# time is named here: the Japanese texts' fonts, Qt's platform plugins (the window) and its
# TIFF and WebP encoders (the picture export).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "draws stylised trees and saves them as pictures
Ramelo grows a stylised tree from fifteen parameters: trunk width and length,
side-branch length, spread angle and its change per level, centre-branch length,
number of levels, division, a bias upwards or downwards, leaves, flowers or autumn
leaves at the tips, random variation, broken and winding branches. Every change
redraws the tree at once.
.
It offers four presets, keeps ten named favourite trees and saves the picture as
JPEG, TIFF, GIF, PNG, BMP, WebP or SVG. The command ramelo-render draws the same
trees without a window.")
include(CPack)
