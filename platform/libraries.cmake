# System libraries behind the platform layers, linked into lumivor_core.
pkg_check_modules(LIBFTDI REQUIRED IMPORTED_TARGET libftdi1)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
target_link_libraries(lumivor_core PUBLIC PkgConfig::LIBFTDI PkgConfig::LIBUSB)
