#pragma once

// Symbol visibility of libtarvik-access. The library is built with hidden visibility by
// default; only what carries TARVIK_ACCESS_EXPORT is part of its dynamic interface, so
// the utility libraries linked into it stay private to it.

#if defined(__GNUC__)
#define TARVIK_ACCESS_EXPORT __attribute__((visibility("default")))
#define TARVIK_ACCESS_LOCAL __attribute__((visibility("hidden")))
#else
#define TARVIK_ACCESS_EXPORT
#define TARVIK_ACCESS_LOCAL
#endif
