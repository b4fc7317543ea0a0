# System libraries behind the platform layers, linked into lumivor_core.
pkg_check_modules(LIBFTDI REQUIRED IMPORTED_TARGET libftdi1)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
target_link_libraries(lumivor_core PUBLIC PkgConfig::LIBFTDI PkgConfig::LIBUSB)
# Audio for the sound-to-light analyser: capture and playback, audio files,
# tracker modules, the spectrum's FFT. REQUIRED: a missing one stops the
# configuration with its name (scripts/install-deps installs them).
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
target_link_libraries(lumivor_core PUBLIC PkgConfig::PORTAUDIO PkgConfig::SNDFILE PkgConfig::OPENMPT
                                          PkgConfig::KISSFFT)
