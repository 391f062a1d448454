# The SQLite engine with page encryption: SQLCipher 4 on a current SQLite, built from its
# amalgamation into a static library (the program never loads a system SQLite). The source is
# fetched and checked by scripts/install-deps.sh into build-deps/ (VD_DEPS_DIR names another
# folder); configuring fails with a pointer to that script when it is missing or not the
# pinned file.
set(VD_DEPS_DIR "$ENV{VD_DEPS_DIR}" CACHE PATH "Folder scripts/install-deps.sh fetched the SQLite engine into")
if(NOT VD_DEPS_DIR)
  set(VD_DEPS_DIR "${PROJECT_SOURCE_DIR}/build-deps")
endif()
set(VD_SQLCIPHER_DIR "${VD_DEPS_DIR}/sqlcipher-amalgamation")
set(VD_SQLCIPHER_SHA256 "2ba87bbc92caf02c0ac640198c537c24bdda899a18bbba289f3d3f44d56795e4")

if(NOT EXISTS "${VD_SQLCIPHER_DIR}/sqlite3.c" OR NOT EXISTS "${VD_SQLCIPHER_DIR}/sqlite3.h")
  message(FATAL_ERROR "The SQLite engine's source is missing (${VD_SQLCIPHER_DIR}/sqlite3.c). "
    "Run scripts/install-deps.sh first: it fetches it.")
endif()
file(SHA256 "${VD_SQLCIPHER_DIR}/sqlite3.c" vd_sqlcipher_digest)
if(NOT vd_sqlcipher_digest STREQUAL VD_SQLCIPHER_SHA256)
  message(FATAL_ERROR "${VD_SQLCIPHER_DIR}/sqlite3.c is not the pinned SQLCipher source "
    "(SHA-256 ${vd_sqlcipher_digest}). Run scripts/install-deps.sh again: it fetches it afresh.")
endif()

find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
add_library(vd_sqlcipher STATIC "${VD_SQLCIPHER_DIR}/sqlite3.c")
set_target_properties(vd_sqlcipher PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 99)
# Third-party source: its warnings are not ours to read in every build.
target_compile_options(vd_sqlcipher PRIVATE -w)
target_compile_definitions(vd_sqlcipher
  PRIVATE
    HAVE_STDINT_H=1
    HAVE_USLEEP=1
    SQLITE_THREADSAFE=1
    SQLITE_TEMP_STORE=2
    SQLITE_ENABLE_FTS5
    SQLITE_ENABLE_RTREE
    SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_EXTRA_INIT=sqlcipher_extra_init
    SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown
    SQLCIPHER_CRYPTO_OPENSSL
    # A wrong key is the caller's error to report; the engine writes nothing to stderr.
    SQLCIPHER_LOG_LEVEL_DEFAULT=SQLCIPHER_LOG_NONE
    SQLITE_HAS_CODEC)
target_include_directories(vd_sqlcipher SYSTEM PUBLIC "${VD_SQLCIPHER_DIR}")
target_link_libraries(vd_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
