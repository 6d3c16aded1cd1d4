#ifndef QOX_VECTOR_MATH_H
#define QOX_VECTOR_MATH_H

#include <qox/api.h>

QOX_BEGIN_API

int dll_cpu_version(void);

QOX_END_API

#endif
