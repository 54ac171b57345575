# Third-party libraries of the core, gathered in one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ZZ_PKG REQUIRED IMPORTED_TARGET
  cairo pangocairo pango fontconfig zlib libpng libjpeg libturbojpeg libtiff-4
  libwebp libwebpmux libwebpdemux libopenjp2 lcms2 libraw libzip
  libheif libjxr librsvg-2.0 poppler-glib libxxhash)
find_library(ZZ_GIF_LIB gif REQUIRED)

add_library(zz_deps INTERFACE)
target_link_libraries(zz_deps INTERFACE PkgConfig::ZZ_PKG ${ZZ_GIF_LIB} Threads::Threads m)
