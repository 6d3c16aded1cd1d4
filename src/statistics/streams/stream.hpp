// The stream record, for the code that makes streams.
#pragma once

#include <qox/random.h>

namespace qox::rng {

// The generator's state follows the header.
inline void* state_of(RudStreamState* stream) { return stream + 1; }
inline const void* state_of(const RudStreamState* stream) { return stream + 1; }

// A record with a zero state, so that bytes no generator writes never reach a saved stream.
int allocate_stream(RudStreamState** stream, uint32_t id);

// As __rudNewStreamEx, but for abstract streams too.
int create_stream(RudStreamState** stream, uint32_t id, int n, const void* params);

}  // namespace qox::rng
