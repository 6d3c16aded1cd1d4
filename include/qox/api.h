/* Brackets around the declarations of every public header: C linkage, and visible outside the library. */
#ifndef QOX_API_H
#define QOX_API_H

#ifdef __cplusplus
#define QOX_BEGIN_API _Pragma("GCC visibility push(default)") extern "C" {
#define QOX_END_API \
  }                 \
  _Pragma("GCC visibility pop")
#else
#define QOX_BEGIN_API _Pragma("GCC visibility push(default)")
#define QOX_END_API _Pragma("GCC visibility pop")
#endif

#endif
