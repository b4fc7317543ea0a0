#pragma once

#include <QtCore/qglobal.h>

// The library is built with hidden symbols; only what carries this macro leaves libtavrel.so.
#if defined(TAVREL_LIBRARY)
#define TAVREL_EXPORT Q_DECL_EXPORT
#else
#define TAVREL_EXPORT Q_DECL_IMPORT
#endif
