# Every third-party library the project links, found once here.
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Network WebSockets HttpServer SerialPort Svg SvgWidgets PrintSupport Concurrent Test)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network WebSockets)
qcoro_enable_coroutines()
find_package(nlohmann_json 3.11 REQUIRED)
# The catalog loader reads product rows with simdjson's On-Demand parser.
find_package(simdjson 3.0 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(Qt6Keychain REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp gmpxx)
pkg_check_modules(SECP256K1 REQUIRED IMPORTED_TARGET libsecp256k1)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# System printers (raw jobs, listing, status) go through CUPS.
find_package(Cups REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
