// Whether a record from outside can be run without leaving its arrays. The generators not named
// here are safe with any state.
#pragma once

#include <qox/random.h>

namespace qox::rng {

bool r250_is_sound(const RudStreamState* stream);
bool mt19937_is_sound(const RudStreamState* stream);
bool mt2203_is_sound(const RudStreamState* stream);
bool sfmt19937_is_sound(const RudStreamState* stream);
bool ars5_is_sound(const RudStreamState* stream);
bool philox_is_sound(const RudStreamState* stream);
bool sobol_is_sound(const RudStreamState* stream);
bool niederreiter_is_sound(const RudStreamState* stream);

// The check of the generator that a stream names, which loading an image makes.
bool is_sound_state(const RudStreamState* stream);

}  // namespace qox::rng
