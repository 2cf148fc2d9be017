# Libraries from the Debian packages listed in scripts/packages.txt.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)
# The FFT of the Math page, single precision.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
# The ONC RPC service and XDR routines of the VXI-11 transport.
pkg_check_modules(TIRPC REQUIRED IMPORTED_TARGET libtirpc)
find_program(RPCGEN rpcgen REQUIRED)
# The Argon2id hash of the web login password.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
