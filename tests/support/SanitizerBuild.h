#pragma once
// Whether the tests run under AddressSanitizer (scripts/test.sh --sanitize). A few tests drive
// third-party code that fails the sanitizer inside itself (Chromium inside Qt WebEngine, the
// media back end inside Qt Multimedia: new-delete-type-mismatch, reported before our code is
// reached); they skip themselves in that build only, and run in every normal build.

#if defined(__SANITIZE_ADDRESS__)
#define VD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef VD_ADDRESS_SANITIZER
constexpr bool kAddressSanitizerBuild = true;
#else
constexpr bool kAddressSanitizerBuild = false;
#endif

// Skips the running test in the sanitizer build, naming the library that cannot take it.
#define VD_SKIP_UNDER_SANITIZER(library)                                                                     \
    do {                                                                                                     \
        if (kAddressSanitizerBuild)                                                                          \
            GTEST_SKIP() << library << " fails AddressSanitizer inside its own code; runs in the normal build"; \
    } while (false)
